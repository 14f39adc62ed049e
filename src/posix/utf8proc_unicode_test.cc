/*
 * Runs the fix rules on utf8proc's data: each test hands a new Utf8procUnicode to one shared
 * helper, which does all the checking.
 */
#include "posix/utf8proc_unicode.h"

#include <gtest/gtest.h>

#include "support/fix_rules_cases.h"

namespace linepik::testing {
namespace {

TEST(FixRules, WritesTheBytesOfEachCase) { expect_fix_cases(Utf8procUnicode()); }
TEST(FixRules, GivesTheNearestForms) { expect_nearest_forms(Utf8procUnicode()); }
TEST(FixRules, EveryCharacterOfTheTableRoundTrips) { expect_round_trip(Utf8procUnicode()); }
TEST(FixRules, AnyBytesGiveCrLfLinesThatASecondFixLeaves) { expect_fix_properties(Utf8procUnicode()); }

}  // namespace
}  // namespace linepik::testing
