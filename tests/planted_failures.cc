// Tests that must fail, for tests/wine_verdicts.sh: a test program that
// crashes, or fails a check, must end with a status other than 0 under
// the emulator too, or the Windows tests pass whatever they find.
#include <gtest/gtest.h>

namespace {

TEST(Planted, Passes) { EXPECT_EQ(2, 1 + 1); }

TEST(Planted, FailsACheck) { EXPECT_EQ(3, 1 + 1); }

// A write through a null pointer the compiler cannot see is null.
TEST(Planted, Crashes) {
  int* volatile nowhere = nullptr;
  *nowhere = 1;
  EXPECT_EQ(nullptr, nowhere);
}

}  // namespace
