#pragma once

#include "choice/line_reader.h"

namespace linepik {

// True when no content byte remains. Throws StageError on a read error.
// With read_line it makes the byte-by-byte counting loop that the tests and
// the benchmark hold the vector scan of count_lines against; the program
// itself never walks a file to its end by lines.
bool at_end(LineReader& reader);

}  // namespace linepik
