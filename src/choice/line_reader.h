#pragma once

#include "common/byte_reader.h"
#include "common/text.h"

namespace linepik {

// No line of a data file is longer than this.
inline constexpr std::size_t max_line_length = 32766;

// Data-file content cut into lines by the line rule: a CR, or a CR and its
// LF, ends a line; an LF stays in the line, and so does a CR straight after
// it; NULs are dropped.
struct LineReader {
  ByteReader bytes;
};

// The cause when a line of the data file `name` is longer than
// max_line_length.
std::string line_too_long(const Text& name);

// The next line. Throws StageError when no content byte remains, on a read
// error, and for a line longer than max_line_length.
Text read_line(LineReader& reader);

}  // namespace linepik
