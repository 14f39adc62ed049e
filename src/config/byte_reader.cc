/*
 * Reads a file in blocks and hands it out a byte at a time, with one step of look-back for finding
 * line ends. Once the end or a Ctrl-Z is met, at_end stays set and the file is not read again.
 */
#include "config/byte_reader.h"

#include "common/failure.h"

namespace linepik {
namespace {

// Makes sure an unread byte is in the block; false at the end of the file.
bool fill(ByteReader& reader) {
  if (reader.position < reader.filled) return true;
  std::string error;
  const auto count = reader.file->read_at(reader.offset, reader.block.data(), reader.block.size(), error);
  if (!count) throw StageError("cannot read " + reader.name + ": " + error);
  if (*count == 0) {
    reader.at_end = true;
    return false;
  }
  reader.offset += *count;
  reader.position = 0;
  reader.filled = *count;
  return true;
}

}  // namespace

ByteReader make_byte_reader(InputFile& file, const Text& name, std::size_t block_size) {
  ByteReader reader;
  reader.file = &file;
  reader.name = name;
  reader.block.resize(block_size);
  return reader;
}

std::optional<unsigned char> read_byte_refilling(ByteReader& reader) {
  if (reader.at_end || !fill(reader)) return std::nullopt;
  const char byte = reader.block[reader.position];
  // The position stays on the Ctrl-Z, and at_end stops later reads before they look at the block.
  if (byte == ctrl_z) {
    reader.at_end = true;
    return std::nullopt;
  }
  ++reader.position;
  return static_cast<unsigned char>(byte);
}

// A refill happens before the byte is taken, so the position is at least 1 after a successful
// read, even at a block's start.
void give_back(ByteReader& reader) { --reader.position; }

bool ends_line(ByteReader& reader, unsigned char byte, bool& after_lf) {
  if (byte == '\r' && !after_lf) {
    // An LF taken here leaves after_lf false, so CR LF CR LF counts as two line ends.
    const auto next = read_byte(reader);
    if (next && *next != '\n') give_back(reader);
    return true;
  }
  after_lf = byte == '\n';
  return false;
}

}  // namespace linepik
