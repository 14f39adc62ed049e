#include "windows/windows_clock.h"

#include <windows.h>

namespace linepik {

// Hundredths are cut, never rounded up, as on POSIX.
TimeOfDay time_of_day_at(const SYSTEMTIME& local) {
  return TimeOfDay{local.wHour, local.wMinute, local.wSecond, local.wMilliseconds / 10};
}

// One read of the clock: the fields belong to the same instant.
TimeOfDay WindowsClock::time_of_day() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  return time_of_day_at(now);
}

// Sleep rounds up to the timer's tick, often 15.6 ms, so the span is the
// one that passed by the tick count, which setting the time of day leaves be.
std::chrono::milliseconds WindowsClock::sleep_briefly() {
  const ULONGLONG start = ::GetTickCount64();
  ::Sleep(10);
  return std::chrono::milliseconds(::GetTickCount64() - start);
}

}  // namespace linepik
