#include "support/line_reader.h"

#include <optional>
#include <string>

#include "common/failure.h"

namespace linepik {
namespace {

constexpr unsigned char nul = 0x00, lf = 0x0A, cr = 0x0D, end_of_content = 0x1A;
// The rule's own limit, not the program's constant: a reference that took
// it from the program would agree with any mistake in it.
constexpr std::size_t longest_line = 32766;

// The next content byte, or none once the file or a Ctrl-Z ends the
// content; the Ctrl-Z is never taken, so every later read ends there too.
std::optional<unsigned char> read_byte(LineReader& reader) {
  if (reader.at_end) return std::nullopt;
  if (reader.position == reader.filled) {
    std::string error;
    const auto count = reader.file->read_at(reader.offset, reader.block.data(), reader.block.size(), error);
    if (!count) throw StageError("cannot read " + reader.name + ": " + error);
    if (*count == 0) {
      reader.at_end = true;
      return std::nullopt;
    }
    reader.offset += *count;
    reader.position = 0;
    reader.filled = *count;
  }
  const auto byte = static_cast<unsigned char>(reader.block[reader.position]);
  if (byte == end_of_content) {
    reader.at_end = true;
    return std::nullopt;
  }
  ++reader.position;
  return byte;
}

// The byte read last is read again next; only right after a byte was read.
void give_back(LineReader& reader) { --reader.position; }

}  // namespace

LineReader make_line_reader(InputFile& file, const Text& name, std::size_t block_size) {
  LineReader reader;
  reader.file = &file;
  reader.name = name;
  reader.block.resize(block_size);
  return reader;
}

Text read_line(LineReader& reader) {
  auto byte = read_byte(reader);
  if (!byte) throw StageError(reader.name + " has no further line");
  Text line;
  bool after_lf = false;  // the byte before is an LF of this line
  for (; byte; byte = read_byte(reader)) {
    if (*byte == cr && !after_lf) {
      // The line ends; an LF right after goes with the CR.
      const auto next = read_byte(reader);
      if (next && *next != lf) give_back(reader);
      break;
    }
    after_lf = *byte == lf;
    if (*byte == nul) continue;
    if (line.size() == longest_line) throw StageError(reader.name + " has a line longer than 32766 bytes");
    line.push_back(static_cast<char>(*byte));
  }
  return line;
}

bool at_end(LineReader& reader) {
  if (!read_byte(reader)) return true;
  give_back(reader);
  return false;
}

}  // namespace linepik
