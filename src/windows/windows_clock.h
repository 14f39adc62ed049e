#pragma once

#include <chrono>

#include "common/platform.h"

namespace linepik {

// The local time of day from the system clock.
class WindowsClock final : public Clock {
 public:
  TimeOfDay time_of_day() override;
  std::chrono::milliseconds sleep_briefly() override;
};

}  // namespace linepik
