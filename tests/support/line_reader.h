#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/platform.h"
#include "common/text.h"

namespace linepik {

// Data-file content cut into lines by the line rule, byte by byte: a CR, or
// a CR and its LF, ends a line; an LF stays in the line, and so does a CR
// straight after it; NULs are dropped; the content ends at the file's end
// or its first Ctrl-Z. Written from the rule alone, sharing no code with
// the program's readers, it is the reference that the tests and the
// benchmark hold the vector scan of count_lines and read_line_at against;
// the program never reads a data file this way.
struct LineReader {
  InputFile* file = nullptr;
  Text name;                 // for the causes of its failures
  std::uint64_t offset = 0;  // of the next block in the file
  std::vector<char> block;
  std::size_t position = 0;  // of the next byte in the block
  std::size_t filled = 0;
  bool at_end = false;  // the content is used up
};

// A reader from the start of `file`, which it reads `block_size` bytes at a
// time.
LineReader make_line_reader(InputFile& file, const Text& name, std::size_t block_size);

// The next line. Throws StageError when no content byte remains, on a read
// error, and for a line longer than 32,766 bytes.
Text read_line(LineReader& reader);

// True when no content byte remains. Throws StageError on a read error.
bool at_end(LineReader& reader);

}  // namespace linepik
