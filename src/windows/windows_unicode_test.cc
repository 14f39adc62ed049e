#include "windows/windows_unicode.h"

#include <gtest/gtest.h>

#include "support/fix_rules_cases.h"

namespace linepik::testing {
namespace {

// The same cases as utf8proc's on POSIX: the same bytes from the same files.
TEST(FixRules, WritesTheBytesOfEachCase) { expect_fix_cases(WindowsUnicode()); }
TEST(FixRules, GivesTheNearestForms) { expect_nearest_forms(WindowsUnicode()); }
TEST(FixRules, EveryCharacterOfTheTableRoundTrips) { expect_round_trip(WindowsUnicode()); }
TEST(FixRules, AnyBytesGiveCrLfLinesThatASecondFixLeaves) { expect_fix_properties(WindowsUnicode()); }

}  // namespace
}  // namespace linepik::testing
