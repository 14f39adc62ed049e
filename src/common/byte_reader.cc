/*
 * Hands a file out byte by byte from a block refilled as it runs dry, until a read of zero bytes
 * or a Ctrl-Z ends it for good. The reader points to the caller's `Files`, which must outlive it.
 */
#include "common/byte_reader.h"

#include "common/failure.h"

namespace linepik {

ByteReader make_byte_reader(const Files& files, FileId file, std::size_t block_size) {
  ByteReader reader;
  reader.files = &files;
  reader.file = file;
  reader.block.resize(block_size);
  return reader;
}

std::optional<unsigned char> read_byte(ByteReader& reader) {
  if (reader.at_end) return std::nullopt;
  if (reader.position == reader.filled) {
    const auto count = reader.files->read(reader.file, reader.block.data(), reader.block.size());
    if (!count) throw StageError("read error: " + reader.files->last_error());
    if (*count == 0) {
      reader.at_end = true;
      return std::nullopt;
    }
    reader.position = 0;
    reader.filled = *count;
  }
  const char byte = reader.block[reader.position];
  if (byte == ctrl_z) {
    reader.at_end = true;
    return std::nullopt;
  }
  ++reader.position;
  return static_cast<unsigned char>(byte);
}

// Takes back one byte just returned: the block is refilled only by the next read, so that byte is
// still there.
void give_back(ByteReader& reader) { --reader.position; }

}  // namespace linepik
