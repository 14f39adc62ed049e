#include "posix/posix_clock.h"

#include <time.h>

#include <algorithm>
#include <cerrno>

namespace linepik {

// Hundredths are cut, never rounded up: 0.999 s is still in its second.
TimeOfDay time_of_day_at(const tm& local, long nanoseconds) {
  return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec % 60, static_cast<int>(nanoseconds / 10'000'000)};
}

TimeOfDay PosixClock::time_of_day() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  ::localtime_r(&now.tv_sec, &local);
  return time_of_day_at(local, now.tv_nsec);
}

// Counted as asked, not read from a clock: a faked time of day can freeze
// CLOCK_MONOTONIC along with it, while the sleep itself still takes its time.
std::chrono::milliseconds PosixClock::sleep_briefly() {
  constexpr std::chrono::milliseconds span{10};
  sleep_for(span);
  return span;
}

std::chrono::milliseconds StepWait::next_step(TimePoint now) const {
  using std::chrono::milliseconds;
  const milliseconds by_clock = std::chrono::ceil<milliseconds>(end_ - now);
  return std::max(milliseconds(0), std::min({by_clock, span_ - waited_, milliseconds(10)}));
}

void sleep_for(std::chrono::nanoseconds span) {
  timespec rest{static_cast<time_t>(span.count() / 1'000'000'000), static_cast<long>(span.count() % 1'000'000'000)};
  while (::nanosleep(&rest, &rest) != 0 && errno == EINTR) {
  }
}

}  // namespace linepik
