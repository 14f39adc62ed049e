/*
 * Reads the real-time clock as local time, cut down to hundredths.
 */
#include <time.h>

#include "run/posix_platform.h"

namespace linepik {

Clock posix_clock() {
  Clock clock;
  clock.time_of_day = [] {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    ::localtime_r(&now.tv_sec, &local);
    // A leap second, 60, becomes 0; 259,999,999 ns gives 25.
    return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec % 60, static_cast<int>(now.tv_nsec / 10'000'000)};
  };
  return clock;
}

}  // namespace linepik
