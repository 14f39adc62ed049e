#pragma once

#include <chrono>

#include "common/platform.h"

namespace linepik {

// The local time of day from the system clock.
class PosixClock final : public Clock {
 public:
  TimeOfDay time_of_day() override;
  std::chrono::milliseconds sleep_briefly() override;
};

// Sleeps the whole span: a signal that cuts the sleep short does not end it.
void sleep_for(std::chrono::nanoseconds span);

}  // namespace linepik
