#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "choice/line_count.h"
#include "common/failure.h"
#include "common/text.h"

namespace linepik {

// No line of a data file is longer than this.
inline constexpr std::size_t max_line_length = 32766;

// The cause when a line of the data file `name` is longer than
// max_line_length.
std::string line_too_long(const Text& name);

// The data file is read in blocks of this size. Reads from the page cache
// of more than 128 KiB were measured several times slower per byte on
// Linux, and a block this size stays in the processor's cache while it is
// scanned.
inline constexpr std::size_t scan_block_size = std::size_t{128} * 1024;

// A line as far as a scan has seen it.
struct LineSoFar {
  std::size_t length = 0;  // bytes, NULs not counted
  bool blank = true;       // nothing but spaces and NULs so far
  bool begun = false;      // some byte of it has been seen
};

// Where a scan of the line rule stands, and what it found, over one piece
// of the content. A piece begins at the start of the content or right
// after a byte that is neither CR nor LF: no byte before such a point
// changes how the bytes after it are read, so pieces can be scanned apart,
// each from an empty LineScan, and joined in order (LineTotal).
struct LineScan {
  // The last byte, which decides how the next one is read.
  bool last_cr = false;
  bool last_lf = false;
  bool last_kept = false;  // it was an LF, or a CR after one, kept in its line

  std::int64_t lines_ended = 0;
  LineSoFar first;  // the piece's first line, once it has ended
  LineSoFar open;   // the line open at the end of the piece
  // Among the piece's lines 2 to 1,000, the first blank one; 0 for none.
  // Line 1 may have begun before the piece: the join decides on it.
  std::int64_t first_blank = 0;
  bool lone_lf = false;
};

// What a scan throws for a line longer than max_line_length; the data
// file's functions name the file in its place.
struct LineTooLong : StageError {
  LineTooLong() : StageError("a line is too long", CauseKind::line_too_long) {}
};

// Goes on over the next bytes of the piece, which hold no Ctrl-Z. Throws
// LineTooLong when a line grows longer than max_line_length.
void scan_lines(LineScan& scan, std::string_view bytes);

// As scan_lines, but stops right after the line end that brings
// lines_ended to `lines`. Returns the number of bytes taken.
std::size_t scan_to_line_end(LineScan& scan, std::string_view bytes, std::int64_t lines);

// As scan_lines, but stops right after the end of the line open now, and
// appends that line's bytes (NULs dropped) to `line`. Returns the number of
// bytes taken.
std::size_t collect_line(LineScan& scan, std::string_view bytes, Text& line);

// The content so far: the scans of its pieces joined in order.
struct LineTotal {
  std::int64_t lines_ended = 0;
  LineSoFar open;
  std::int16_t first_blank = 0;
  bool lone_lf = false;
};

// Joins the scan of the next piece. Throws LineTooLong when the line that
// runs on into the piece is too long.
void append_piece(LineTotal& total, const LineScan& piece);

// What the scan of the whole content found.
LineCount line_count_of(const LineTotal& total);

}  // namespace linepik
