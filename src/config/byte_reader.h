#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/platform.h"

namespace linepik {

// Hands out the content of an open file byte by byte, from its start. The
// content ends at the file's end or at its first Ctrl-Z, which is never
// consumed, so every read after it reports the end too.
struct ByteReader {
  InputFile* file = nullptr;
  Text name;                 // for the causes of read errors
  std::uint64_t offset = 0;  // of the next block in the file
  std::vector<char> block;
  std::size_t position = 0;
  std::size_t filled = 0;
  bool at_end = false;
};

ByteReader make_byte_reader(InputFile& file, const Text& name, std::size_t block_size);

// read_byte when the block holds no byte to hand out.
std::optional<unsigned char> read_byte_refilling(ByteReader& reader);

// The next content byte, or nullopt at the end of the content.
// Throws StageError when the system reports a read error.
inline std::optional<unsigned char> read_byte(ByteReader& reader) {
  // Inline for the byte already in the block: the configuration's field
  // rule takes every byte of the file through here.
  if (!reader.at_end && reader.position < reader.filled && reader.block[reader.position] != ctrl_z) {
    return static_cast<unsigned char>(reader.block[reader.position++]);
  }
  return read_byte_refilling(reader);
}

// Hands the byte read last out again on the next read_byte. Only valid
// right after a read_byte that gave a byte.
void give_back(ByteReader& reader);

// The line-end step of the configuration's field rule (read_field): a CR
// ends a line, together with an LF straight after it, unless it comes
// straight after an LF. `after_lf` carries the byte before from one call
// to the next. True when `byte` ended a line. The data file's lines end
// alike, but the scan of choice/line_scan.cc cuts them, not this.
bool ends_line(ByteReader& reader, unsigned char byte, bool& after_lf);

}  // namespace linepik
