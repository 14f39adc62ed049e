#include "posix/posix_clock.h"

#include <time.h>

namespace linepik {

TimeOfDay PosixClock::time_of_day() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  ::localtime_r(&now.tv_sec, &local);
  // Hundredths are cut, never rounded up: 0.999 s is still in its second.
  return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec % 60, static_cast<int>(now.tv_nsec / 10'000'000)};
}

}  // namespace linepik
