#include "windows/windows_clock.h"

#include <gtest/gtest.h>

namespace linepik {
namespace {

// The hundredths are cut: a reading late in its hundredth, or in its
// second, stays there.
TEST(WindowsClock, TheTimeOfDayCutsTheHundredths) {
  struct Case {
    WORD milliseconds;
    int hundredths;
  };
  const Case cases[] = {{0, 0}, {780, 78}, {789, 78}, {995, 99}, {999, 99}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.milliseconds);
    SYSTEMTIME local{};
    local.wHour = 12;
    local.wMinute = 34;
    local.wSecond = 56;
    local.wMilliseconds = c.milliseconds;
    const TimeOfDay time = time_of_day_at(local);
    EXPECT_EQ(hundredths_of_day({12, 34, 56, c.hundredths}), hundredths_of_day(time));
    EXPECT_EQ(c.hundredths, time.hundredths);
  }
}

}  // namespace
}  // namespace linepik
