#pragma once

#include <cstdint>

#include "common/byte_reader.h"
#include "common/platform.h"
#include "common/text.h"

namespace linepik {

// No line of a data file is longer than this.
inline constexpr std::size_t max_line_length = 32766;

// A data file open for reading, cut into lines by the line rule: a CR, or a
// CR and its LF, ends a line; an LF stays in the line, and so does a CR
// straight after it; NULs are dropped.
struct LineReader {
  ByteReader bytes;
};

// Reads the file in blocks of `block_size` bytes. Throws StageError when the
// file cannot be opened.
LineReader open_line_reader(const Files& files, const Text& name, std::size_t block_size = 512);

// True when no content byte remains. Throws StageError on a read error.
bool at_end(LineReader& reader);

// The next line. Throws StageError when no content byte remains, on a read
// error, and for a line longer than max_line_length.
Text read_line(LineReader& reader);

// Throws StageError when closing fails.
void close_line_reader(LineReader& reader);

// The number of lines of the data file, at most 32,767: a longer file
// chooses exactly as one of 1,000 lines does. Throws StageError as above.
// A fast scan of the same rule (choice/line_scan.h).
std::int16_t count_lines(const Files& files, const Text& name);

// Line `line_number` (from 1) of the data file; reads no further.
// Throws StageError as above, also when the file has fewer lines.
Text read_line_at(const Files& files, const Text& name, std::int16_t line_number);

}  // namespace linepik
