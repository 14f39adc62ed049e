/*
 * Runs nearest_int over a table of fractions: exact halves of both signs, values just off a half,
 * zero, and products just under a whole number.
 */
#include "common/nearest_int.h"

#include <gtest/gtest.h>

namespace linepik {
namespace {

TEST(NearestInt, HalvesGoToTheEvenNeighbour) {
  struct Case { std::int64_t numerator, denominator; int expected; };
  const Case cases[] = {
      {5, 2, 2},   {7, 2, 4},     {15, 2, 8},   {125, 2, 62}, {375, 2, 188},
      {73, 2, 36}, {1, 2, 0},     {3, 2, 2},    {-1, 2, 0},   {-3, 2, -2},
      {-5, 2, -2}, {66, 2, 33},   {11, 4, 3},   {9, 4, 2},    {0, 7, 0},
      {16777215LL * 1000, 1 << 24, 1000},       {16777215LL * 10, 1 << 24, 10},
  };
  // The trace names the fraction, since the compared values alone would not tell which row failed.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.numerator) + "/" + std::to_string(c.denominator));
    EXPECT_EQ(c.expected, nearest_int(c.numerator, c.denominator));
  }
}

}  // namespace
}  // namespace linepik
