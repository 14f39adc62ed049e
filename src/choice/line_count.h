#pragma once

#include <cstdint>

namespace linepik {

// Only lines 1 to 1,000 of a data file can ever be chosen.
inline constexpr std::int64_t choosable_lines = 1000;

// What counting a data file found.
struct LineCount {
  std::int16_t lines = 0;        // at most 32,767
  std::int16_t first_blank = 0;  // the first choosable line that is empty or only spaces; 0 for none
  bool lone_lf = false;          // some line holds an LF that ended no line
};

}  // namespace linepik
