#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "choice/line_count.h"

namespace linepik {

// count_lines takes the data file in blocks of this size: few system calls,
// and a block small enough to stay in the processor's cache while scanned.
inline constexpr std::size_t scan_block_size = 256 * 1024;

// Where a scan of the line rule stands between two pieces of content.
struct LineScan {
  std::int64_t lines_ended = 0;
  std::size_t length = 0;  // bytes of the open line, NULs not counted
  bool in_line = false;    // a line has begun and not yet ended
  bool after_lf = false;   // the last byte was an LF kept in the line
  bool after_cr = false;   // the last byte was a CR that ended a line
  bool line_blank = true;  // the open line holds nothing but spaces so far
  std::int16_t first_blank = 0;
  bool lone_lf = false;
};

// Goes on over the next piece of content, which holds no Ctrl-Z. Throws
// StageError at the first byte that makes a line longer than
// max_line_length.
void scan_lines(LineScan& scan, std::string_view content);

// What the scan of the whole content found.
LineCount scanned_lines(LineScan scan);

}  // namespace linepik
