#pragma once

#include <windows.h>

#include <chrono>

#include "common/platform.h"

namespace linepik {

// The time of day of a local time as GetLocalTime gives it.
TimeOfDay time_of_day_at(const SYSTEMTIME& local);

// The local time of day from the system clock.
class WindowsClock final : public Clock {
 public:
  TimeOfDay time_of_day() override;
  std::chrono::milliseconds sleep_briefly() override;
};

}  // namespace linepik
