#include "windows/windows_clock.h"

#include <windows.h>

namespace linepik {

// One read of the clock: the fields belong to the same instant. Hundredths
// are cut, never rounded up, as on POSIX.
TimeOfDay WindowsClock::time_of_day() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  return TimeOfDay{now.wHour, now.wMinute, now.wSecond, now.wMilliseconds / 10};
}

}  // namespace linepik
