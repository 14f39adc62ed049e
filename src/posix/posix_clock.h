#pragma once

#include <time.h>

#include <chrono>

#include "common/platform.h"

namespace linepik {

// The time of day of a local time and the nanoseconds into its second.
TimeOfDay time_of_day_at(const tm& local, long nanoseconds);

// The local time of day from the system clock.
class PosixClock final : public Clock {
 public:
  TimeOfDay time_of_day() override;
  std::chrono::milliseconds sleep_briefly() override;
};

// Sleeps the whole span: a signal that cuts the sleep short does not end it.
void sleep_for(std::chrono::nanoseconds span);

// A wait of `span` in steps of at most 10 ms, over once the span has passed
// by the steady clock or by the steps counted, whichever comes first: a
// faked time of day can freeze the steady clock along with it, while each
// step still takes its time.
class StepWait {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  StepWait(std::chrono::milliseconds span, TimePoint now) : span_(span), end_(now + span) {}
  // The next step at `now`; 0 once the wait is over.
  std::chrono::milliseconds next_step(TimePoint now) const;
  void count(std::chrono::milliseconds step) { waited_ += step; }

 private:
  std::chrono::milliseconds span_;
  TimePoint end_;
  std::chrono::milliseconds waited_{0};
};

}  // namespace linepik
