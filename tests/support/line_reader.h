#pragma once

#include "common/byte_reader.h"
#include "common/text.h"

namespace linepik {

// Data-file content cut into lines by the line rule, byte by byte: a CR, or
// a CR and its LF, ends a line; an LF stays in the line, and so does a CR
// straight after it; NULs are dropped. Written apart from the vector scan
// of count_lines and read_line_at, it is the reference that the tests and
// the benchmark hold that scan against; the program never reads a data
// file this way.
struct LineReader {
  ByteReader bytes;
};

// The next line. Throws StageError when no content byte remains, on a read
// error, and for a line longer than max_line_length.
Text read_line(LineReader& reader);

// True when no content byte remains. Throws StageError on a read error.
bool at_end(LineReader& reader);

}  // namespace linepik
