#include "choice/line_reader.h"

#include "common/failure.h"

namespace linepik {

bool at_end(LineReader& reader) {
  if (reader.bytes.at_end) return true;
  if (!read_byte(reader.bytes)) return true;
  give_back(reader.bytes);
  return false;
}

Text read_line(LineReader& reader) {
  auto byte = read_byte(reader.bytes);
  if (!byte) throw StageError(reader.bytes.name + " has no further line");
  Text line;
  bool after_lf = false;
  for (; byte; byte = read_byte(reader.bytes)) {
    if (*byte == '\r' && !after_lf) {
      const auto next = read_byte(reader.bytes);
      if (next && *next != '\n') give_back(reader.bytes);
      break;
    }
    after_lf = *byte == '\n';
    if (*byte == '\0') continue;
    if (line.size() == max_line_length) throw StageError(reader.bytes.name + ": a line is too long");
    line.push_back(static_cast<char>(*byte));
  }
  return line;
}

}  // namespace linepik
