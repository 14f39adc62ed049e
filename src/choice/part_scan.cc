/*
 * Scans one part of a data file, so that parts can be read side by side and their scans joined in
 * order. Each part shifts its edges past runs of CR and LF, feeds its blocks to scan_lines and
 * returns the scan or the exception it met. The parts share the offset stop, which only falls, to
 * the earliest end or failure found, and lets later parts quit.
 */
#include "choice/part_scan.h"

#include <cstring>
#include <string_view>

#include "common/failure.h"

namespace linepik {
namespace {

constexpr std::size_t none = std::string_view::npos;
constexpr std::size_t page_size = 4096;

// The first byte from `from` on that is neither CR nor LF, or none. A part
// of empty lines can hold a long run of them: 16 bytes a step.
std::size_t first_other(std::string_view bytes, std::size_t from) {
  using Bytes16 [[gnu::vector_size(16)]] = unsigned char;
  std::size_t at = from;
  for (; at + sizeof(Bytes16) <= bytes.size(); at += sizeof(Bytes16)) {
    Bytes16 vector;
    std::memcpy(&vector, bytes.data() + at, sizeof vector);
    const auto other = (vector != '\r') & (vector != '\n');
    std::uint64_t halves[2];
    std::memcpy(halves, &other, sizeof halves);
    if ((halves[0] | halves[1]) != 0) break;
  }
  // Finds the exact byte among the 16 that ended the loop above, and covers a tail shorter than
  // 16.
  for (; at < bytes.size(); ++at) {
    if (bytes[at] != '\r' && bytes[at] != '\n') return at;
  }
  return none;
}

// A failed exchange reloads now: if another thread stores 200 while this one goes from 500 to 300,
// the loop ends and 200 stays.
void lower(std::atomic<std::uint64_t>& stop, std::uint64_t to) {
  std::uint64_t now = stop.load(std::memory_order_relaxed);
  while (to < now && !stop.compare_exchange_weak(now, to, std::memory_order_relaxed)) {
  }
}

}  // namespace

ReadBlock::ReadBlock(std::uint64_t file_size) {
  // One byte more than the file, so that its first read can take it whole.
  const std::size_t size = file_size < scan_block_size ? (file_size / page_size + 1) * page_size : scan_block_size;
  // The spare page leaves room to move the start up to a page boundary.
  storage_ = std::make_unique_for_overwrite<char[]>(size + page_size);
  const auto misplaced = reinterpret_cast<std::uintptr_t>(storage_.get()) % page_size;
  bytes_ = std::span<char>(storage_.get() + (misplaced == 0 ? 0 : page_size - misplaced), size);
}

PartScan scan_part(InputFile& file, const Text& name, const FilePart& part, std::span<char> block,
                   std::atomic<std::uint64_t>& stop) {
  PartScan found;
  std::uint64_t offset = part.start;
  bool begun = part.first;
  if (begun) found.begin = part.start;
  try {
    while (part.start <= stop.load(std::memory_order_relaxed)) {
      std::string error;
      const auto count = file.read_at(offset, block.data(), block.size(), error);
      if (!count) throw StageError(std::string("cannot read ").append(name).append(": ").append(error));
      if (*count == 0) break;  // the end of the file
      std::string_view bytes(block.data(), *count);
      std::uint64_t at = offset;  // of bytes[0] in the file
      offset += *count;
      if (!begun) {
        const std::size_t other = first_other(bytes, 0);
        if (other == none && offset < part.next_start) continue;
        // The part before reads on through such a run, so begin stays unset.
        if (other == none || at + other >= part.next_start) break;  // no byte is this part's own
        bytes.remove_prefix(other + 1);
        at += other + 1;
        begun = true;
        found.begin = at;
      }
      bool last = false;
      if (offset > part.next_start) {
        // Both neighbours apply the same rule, so no byte is lost or scanned twice: with
        // next_start 300 and CR LF x from there, this part ends after byte 302 and the next begins
        // at 303.
        const std::size_t end = first_other(bytes, part.next_start > at ? part.next_start - at : 0);
        if (end != none) {
          bytes = bytes.substr(0, end + 1);
          last = true;
        }
      }
      // Cut first, as scan_lines must not be given a Ctrl-Z.
      if (cut_at_ctrl_z(bytes)) {
        found.content_ended = true;
        lower(stop, at + bytes.size());
      }
      scan_lines(found.scan, bytes);
      if (found.content_ended || last) break;
    }
  } catch (...) {
    // Kept rather than thrown, because a Ctrl-Z in an earlier part can still hide this failure.
    found.failure = std::current_exception();
    lower(stop, offset);
  }
  return found;
}

bool cut_at_ctrl_z(std::string_view& bytes) {
  const void* at = std::memchr(bytes.data(), ctrl_z, bytes.size());
  if (!at) return false;
  bytes = bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(at) - bytes.data()));
  return true;
}

}  // namespace linepik
