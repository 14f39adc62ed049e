/*
 * Cuts one line per call from a byte reader, byte by byte, and names the file in its failures.
 */
#include "choice/line_reader.h"

#include <string>

#include "common/failure.h"

namespace linepik {

std::string line_too_long(const Text& name) {
  return name + " has a line longer than " + std::to_string(max_line_length) + " bytes";
}

Text read_line(LineReader& reader) {
  auto byte = read_byte(reader.bytes);
  // Checked before the loop, since an empty line is a result and the end of the content is not.
  if (!byte) throw StageError(reader.bytes.name + " has no further line");
  Text line;
  bool after_lf = false;
  for (; byte; byte = read_byte(reader.bytes)) {
    if (ends_line(reader.bytes, *byte, after_lf)) break;
    if (*byte == '\0') continue;
    if (line.size() == max_line_length) throw StageError(line_too_long(reader.bytes.name));
    line.push_back(static_cast<char>(*byte));
  }
  return line;
}

}  // namespace linepik
