#include "posix/posix_clock.h"

#include <gtest/gtest.h>

namespace linepik {
namespace {

// The hundredths are cut: a reading late in its hundredth, or in its
// second, stays there.
TEST(PosixClock, TheTimeOfDayCutsTheHundredths) {
  struct Case {
    long nanoseconds;
    int hundredths;
  };
  const Case cases[] = {{0, 0}, {780'000'000, 78}, {789'000'000, 78}, {995'000'000, 99}, {999'999'999, 99}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nanoseconds);
    tm local{};
    local.tm_hour = 12;
    local.tm_min = 34;
    local.tm_sec = 56;
    const TimeOfDay time = time_of_day_at(local, c.nanoseconds);
    EXPECT_EQ(hundredths_of_day({12, 34, 56, c.hundredths}), hundredths_of_day(time));
    EXPECT_EQ(c.hundredths, time.hundredths);
  }
}

}  // namespace
}  // namespace linepik
