#pragma once

#include <cstdint>

namespace linepik {

// The integer nearest to numerator / denominator, an exact half going to the
// even neighbour (5/2 gives 2, 7/2 gives 4). Exact: no floating point is
// involved. The denominator must be positive and the result must fit.
std::int16_t nearest_int(std::int64_t numerator, std::int64_t denominator);

}  // namespace linepik
