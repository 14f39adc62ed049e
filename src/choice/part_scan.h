#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "choice/line_scan.h"
#include "common/platform.h"

namespace linepik {

// A block to read the data file into: scan_block_size bytes, or less for a
// smaller file. It starts on a page boundary, and so do reads from the
// page cache into it at offsets that are multiples of its size: the
// system's copy into a buffer up to 31 bytes past the source's place in
// its page was measured five times slower.
class ReadBlock {
 public:
  explicit ReadBlock(std::uint64_t file_size);
  std::span<char> bytes() const { return bytes_; }

 private:
  std::unique_ptr<char[]> storage_;
  std::span<char> bytes_;
};

// Cuts `bytes` before its first Ctrl-Z, where the content ends; true when
// it held one.
bool cut_at_ctrl_z(std::string_view& bytes);

// Where a part of the data file is, for a thread of its own. A part other
// than the first begins right after the first byte at or after `start`
// that is neither CR nor LF, so that its scan needs nothing from the part
// before; it ends with the first such byte at or after `next_start`, which
// the next part begins after.
struct FilePart {
  std::uint64_t start = 0;
  std::uint64_t next_start = UINT64_MAX;  // UINT64_MAX for the last part
  bool first = true;
};

// What a part's scan found.
struct PartScan {
  std::optional<std::uint64_t> begin;  // where its scan began; none for a part with no byte of its own
  LineScan scan;
  bool content_ended = false;      // a Ctrl-Z ended the content within it
  std::exception_ptr failure;      // what made it fail, when it did
};

// Scans one part, reading it into `block` from `file`, and throws nothing. Lowers `stop` to where the part's content
// ended or failed, and gives up once `stop` is below the part's start: a
// part after the end of the content or a failure is never looked at.
PartScan scan_part(InputFile& file, const Text& name, const FilePart& part, std::span<char> block,
                   std::atomic<std::uint64_t>& stop);

}  // namespace linepik
