#include "choice/line_reader.h"

#include "common/failure.h"

namespace linepik {

LineReader open_line_reader(const Files& files, const Text& name, std::size_t block_size) {
  const auto file = files.open_for_reading(name);
  if (!file) throw StageError("cannot open data file " + name + ": " + files.last_error());
  return LineReader{make_byte_reader(files, *file, block_size)};
}

bool at_end(LineReader& reader) {
  if (reader.bytes.at_end) return true;
  if (!read_byte(reader.bytes)) return true;
  give_back(reader.bytes);
  return false;
}

Text read_line(LineReader& reader) {
  auto byte = read_byte(reader.bytes);
  if (!byte) throw StageError("data file has no further line");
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
    if (line.size() == max_line_length) throw StageError("data file line too long");
    line.push_back(static_cast<char>(*byte));
  }
  return line;
}

void close_line_reader(LineReader& reader) {
  if (!reader.bytes.files->close(reader.bytes.file)) throw StageError("cannot close data file");
}

Text read_line_at(const Files& files, const Text& name, std::int16_t line_number) {
  LineReader reader = open_line_reader(files, name);
  Text line;
  for (std::int16_t n = 0; n < line_number; ++n) line = read_line(reader);
  close_line_reader(reader);
  return line;
}

}  // namespace linepik
