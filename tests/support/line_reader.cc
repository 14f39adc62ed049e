#include "support/line_reader.h"

#include "choice/line_scan.h"
#include "common/failure.h"

namespace linepik {

Text read_line(LineReader& reader) {
  auto byte = read_byte(reader.bytes);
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

bool at_end(LineReader& reader) {
  if (reader.bytes.at_end) return true;
  if (!read_byte(reader.bytes)) return true;
  give_back(reader.bytes);
  return false;
}

}  // namespace linepik
