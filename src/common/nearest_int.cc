/*
 * Rounds a fraction in whole numbers by taking the floor first, then comparing twice the remainder
 * with the denominator.
 */
#include "common/nearest_int.h"

namespace linepik {

std::int16_t nearest_int(std::int64_t numerator, std::int64_t denominator) {
  std::int64_t quotient = numerator / denominator;
  std::int64_t remainder = numerator % denominator;
  // Division truncates toward zero: -3/2 gives -1 remainder -1, which becomes -2 remainder 1; that
  // is a half, and -2 is even, so it stays.
  if (remainder < 0) {  // make the quotient the floor
    quotient -= 1;
    remainder += denominator;
  }
  const std::int64_t twice = 2 * remainder;
  if (twice > denominator || (twice == denominator && quotient % 2 != 0)) quotient += 1;
  return static_cast<std::int16_t>(quotient);
}

}  // namespace linepik
