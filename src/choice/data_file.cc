#include "choice/data_file.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "choice/line_scan.h"
#include "choice/part_scan.h"
#include "common/conversion_advice.h"
#include "common/failure.h"
#include "common/text_checks.h"

namespace linepik {
namespace {

// A part is worth a thread of its own from this size: starting one costs
// about as much as scanning a few hundred KiB.
constexpr std::uint64_t least_part_size = 8 << 20;
// Past this many threads reading from the page cache got little faster,
// and each takes its block of memory.
constexpr std::size_t most_parts = 8;

FileStamp stamp_of(DataFile& data) {
  std::string error;
  const auto stamp = data.file->stamp(error);
  if (!stamp) throw StageError("cannot read " + data.name + ": " + error);
  return *stamp;
}

// The bytes read at `offset` into `block`; none at the end of the file.
std::string_view read_block(DataFile& data, std::uint64_t offset, const ReadBlock& block) {
  std::string error;
  const auto count = data.file->read_at(offset, block.bytes().data(), block.bytes().size(), error);
  if (!count) throw StageError("cannot read " + data.name + ": " + error);
  return {block.bytes().data(), *count};
}

void check_unchanged(DataFile& data) {
  if (stamp_of(data) != data.stamp) throw StageError(data.name + " changed while it was read");
}

// Parts of equal size. Large ones start at a multiple of the block size,
// so that every read is placed in its pages as the block is (ReadBlock).
std::vector<FilePart> parts_of(std::uint64_t size, std::size_t count) {
  const std::uint64_t step = size / count;
  const auto start = [&](std::size_t k) {
    const std::uint64_t at = step * k;
    return step >= 4 * scan_block_size ? at - at % scan_block_size : at;
  };
  std::vector<FilePart> parts(count);
  for (std::size_t k = 0; k < count; ++k) {
    parts[k].start = start(k);
    parts[k].first = k == 0;
    if (k + 1 < count) parts[k].next_start = start(k + 1);
  }
  return parts;
}

// Scans every part, parts after the first on threads of their own where
// they can be started, the rest on this thread.
std::vector<PartScan> scan_parts(DataFile& data, const std::vector<FilePart>& parts) {
  std::vector<ReadBlock> blocks;
  for (std::size_t k = 0; k < parts.size(); ++k) blocks.emplace_back(data.stamp.size);
  std::vector<PartScan> found(parts.size());
  std::atomic<std::uint64_t> stop{UINT64_MAX};
  const auto scan = [&](std::size_t k) { found[k] = scan_part(*data.file, data.name, parts[k], blocks[k].bytes(), stop); };
  std::size_t started = 1;
#if defined(__cpp_lib_jthread)
  std::vector<std::jthread> threads;
  for (; started < parts.size(); ++started) {
    try {
      threads.emplace_back(scan, started);
    } catch (const std::system_error&) {
      break;  // the system has no thread to spare: the rest run here
    }
  }
#endif
  scan(0);
  for (std::size_t k = started; k < parts.size(); ++k) scan(k);
#if defined(__cpp_lib_jthread)
  // The threads write into `found`: they must end before it is handed
  // back, whether or not the return moves it.
  for (std::jthread& thread : threads) thread.join();
#endif
  data.block = std::move(blocks.front());
  return found;
}

}  // namespace

DataFile open_data_file(Files& files, const Text& name) {
  DataFile data;
  data.name = name;
  std::string error;
  data.file = files.open_for_reading(name, error);
  if (!data.file) throw StageError("cannot open data file " + name + ": " + error);
  data.stamp = stamp_of(data);
  data.identity = data.file->identity();
  return data;
}

LineCount count_lines(DataFile& data) {
  const std::uint64_t worth = std::max<std::uint64_t>(1, data.stamp.size / least_part_size);
  // A file worth one part is read on this thread, whatever the processors.
  if (worth == 1) return count_lines(data, 1);
  const std::size_t allowed = std::clamp<std::size_t>(data.file->parallel_reads(), 1, most_parts);
  return count_lines(data, static_cast<std::size_t>(std::min<std::uint64_t>(worth, allowed)));
}

LineCount count_lines(DataFile& data, std::size_t parts) {
  const std::vector<PartScan> found = scan_parts(data, parts_of(data.stamp.size, std::max<std::size_t>(parts, 1)));
  // Joined in order, as one reader going through the file would meet
  // them: the first failure or Ctrl-Z ends it, and nothing after counts.
  LineTotal total;
  std::vector<LineMark> marks;
  try {
    for (const PartScan& part : found) {
      if (part.begin) marks.push_back({*part.begin, total.lines_ended});
      append_piece(total, part.scan);
      if (part.failure) std::rethrow_exception(part.failure);
      if (part.content_ended) break;
    }
  } catch (const LineTooLong&) {
    throw StageError(line_too_long(data.name), CauseKind::line_too_long);
  }
  data.marks = std::move(marks);
  return line_count_of(total);
}

std::string line_label(std::int64_t number) { return "line " + std::to_string(number); }

namespace {

bool begins_with_file_mark(std::int64_t number, std::string_view line) {
  return number == 1 && starts_with_byte_order_mark(line);
}

}  // namespace

std::optional<std::string> line_mark_warning(std::int64_t number, std::string_view line) {
  if (!begins_with_file_mark(number, line)) return std::nullopt;
  return byte_order_mark_warning(line_label(number));
}

std::optional<std::string> line_utf8_warning(std::int64_t number, std::string_view line, std::string_view conversion) {
  if (!is_multibyte_utf8(begins_with_file_mark(number, line) ? without_byte_order_mark(line) : line)) {
    return std::nullopt;
  }
  return utf8_warning(line_label(number), conversion);
}

std::string blank_line_message(std::int64_t number) { return line_label(number) + " is empty or only spaces"; }

std::string lone_lf_warning(const LineCount& count, std::string_view conversion) {
  // One line holding LFs is a file with LF line ends, drawn whole; among
  // several lines, some line holds a stray LF, which breaks it on screen.
  return count.lines == 1
             ? "the file is one line: its lines end in LF alone, which ends no line; convert it with " +
                   std::string(conversion)
             : "some lines hold an LF that ends no line; convert the file with " + std::string(conversion);
}

std::optional<std::string> too_many_lines_warning(const LineCount& count) {
  if (count.lines <= choosable_lines) return std::nullopt;
  const std::string many = count.lines == std::numeric_limits<std::int16_t>::max() ? "at least " : "";
  return "the file holds " + many + std::to_string(count.lines) + " lines; lines after " +
         line_label(choosable_lines) + " can never be drawn";
}

void add_count_warnings(DataFile& data, const LineCount& count, Warnings& warnings) {
  const Text& name = data.name;
  const std::string file = name + ": ";
  const auto utf16 = utf16_encoding_of(*data.file);
  if (utf16) warnings.push_back(file + utf16_warning(built_for_conversion_advice().from_utf16(name, *utf16)));
  if (count.lone_lf && !utf16) {
    warnings.push_back(file + lone_lf_warning(count, built_for_conversion_advice().to_crlf(name)));
  }
  if (const auto many = too_many_lines_warning(count)) warnings.push_back(file + *many);
  if (count.first_blank > 0) {
    warnings.push_back(file + blank_line_message(count.first_blank) + "; a run that draws it fails");
  }
}

namespace {

Text fetch_line(DataFile& data, std::int16_t line_number) {
  // Skips to the line by the scan, then collects it; reads stop there.
  if (!data.block) data.block.emplace(data.stamp.size);
  const ReadBlock& block = *data.block;
  // The last mark that the line begins after; the line open at a mark may
  // have begun before it.
  LineMark from;
  for (const LineMark& mark : data.marks) {
    if (mark.lines_ended + 1 < line_number) from = mark;
  }
  LineScan scan;
  Text line;
  const std::int64_t before = line_number - 1 - from.lines_ended;
  // Reads at whole blocks, as the count did (ReadBlock).
  std::uint64_t offset = from.offset - from.offset % block.bytes().size();
  for (std::size_t skip = from.offset - offset; scan.lines_ended <= before;) {
    std::string_view bytes = read_block(data, offset, block);
    if (bytes.empty()) break;
    offset += bytes.size();
    const std::size_t skipped = std::min(skip, bytes.size());
    bytes.remove_prefix(skipped);
    skip -= skipped;
    const bool content_ended = cut_at_ctrl_z(bytes);
    try {
      bytes.remove_prefix(scan_to_line_end(scan, bytes, before));
      if (scan.lines_ended == before) collect_line(scan, bytes, line);
    } catch (const LineTooLong&) {
      throw StageError(line_too_long(data.name), CauseKind::line_too_long);
    }
    if (content_ended) break;
  }
  if (scan.lines_ended < before || (scan.lines_ended == before && !scan.open.begun)) {
    throw StageError(data.name + " has no further line");
  }
  return line;
}

}  // namespace

// Looked at once, after the fetch: a file changed since its count says so,
// whatever the fetch met in it.
Text read_line_at(DataFile& data, std::int16_t line_number) {
  Text line;
  try {
    line = fetch_line(data, line_number);
  } catch (const StageError&) {
    check_unchanged(data);
    throw;
  }
  check_unchanged(data);
  return line;
}

std::int64_t visit_lines(DataFile& data, std::int64_t last,
                         const std::function<void(std::int64_t number, const Text& line)>& visit) {
  const ReadBlock block(data.stamp.size);
  LineScan scan;
  Text line;
  std::int64_t number = 1;
  try {
    for (std::uint64_t offset = 0; number <= last;) {
      std::string_view bytes = read_block(data, offset, block);
      if (bytes.empty()) break;
      offset += bytes.size();
      const bool content_ended = cut_at_ctrl_z(bytes);
      while (!bytes.empty() && number <= last) {
        const std::int64_t ended = scan.lines_ended;
        bytes.remove_prefix(collect_line(scan, bytes, line));
        if (scan.lines_ended == ended) break;  // the line goes on in the next block
        visit(number++, line);
        line.clear();
      }
      if (content_ended) break;
    }
  } catch (const LineTooLong&) {
    return number;
  }
  if (number <= last && scan.open.begun) visit(number, line);  // the last line, without a line end
  return 0;
}

}  // namespace linepik
