#include "choice/data_file.h"

#include <limits>
#include <string>

#include "choice/line_reader.h"
#include "choice/line_scan.h"
#include "common/byte_reader.h"
#include "common/failure.h"

namespace linepik {
namespace {

FileStamp stamp_of(DataFile& data) {
  std::string error;
  const auto stamp = data.file->stamp(error);
  if (!stamp) throw StageError("cannot read " + data.name + ": " + error);
  return *stamp;
}

void check_unchanged(DataFile& data) {
  if (stamp_of(data) != data.stamp) throw StageError(data.name + " changed while it was read");
}

}  // namespace

DataFile open_data_file(Files& files, const Text& name) {
  DataFile data;
  data.name = name;
  std::string error;
  data.file = files.open_for_reading(name, error);
  if (!data.file) throw StageError("cannot open data file " + name + ": " + error);
  data.stamp = stamp_of(data);
  return data;
}

LineCount count_lines(DataFile& data) {
  ByteReader reader = make_byte_reader(*data.file, data.name, scan_block_size);
  LineScan scan;
  for (auto block = read_block(reader); !block.empty(); block = read_block(reader)) {
    try {
      scan_lines(scan, block);
    } catch (const StageError&) {
      throw StageError(line_too_long(data.name));
    }
  }
  return scanned_lines(scan);
}

void add_count_warnings(const Text& name, const LineCount& count, Warnings& warnings) {
  if (count.lone_lf) {
    // One line holding LFs is a file with LF line ends, drawn whole; among
    // several lines, some line holds a stray LF, which breaks it on screen.
    warnings.push_back(count.lines == 1
                           ? name + " is one line: its lines end in LF alone, which ends no line; convert it with unix2dos"
                           : name + " has lines holding an LF that ends no line; convert it with unix2dos");
  }
  if (count.lines > choosable_lines) {
    const std::string many = count.lines == std::numeric_limits<std::int16_t>::max() ? "at least " : "";
    warnings.push_back(name + " holds " + many + std::to_string(count.lines) + " lines; only lines 1 to " +
                       std::to_string(choosable_lines) + " can be drawn");
  }
  if (count.first_blank > 0) {
    warnings.push_back("line " + std::to_string(count.first_blank) + " of " + name +
                       " is empty or only spaces; a run that draws it fails");
  }
}

Text read_line_at(DataFile& data, std::int16_t line_number) {
  check_unchanged(data);
  LineReader reader{make_byte_reader(*data.file, data.name, 512)};
  Text line;
  for (std::int16_t n = 0; n < line_number; ++n) line = read_line(reader);
  check_unchanged(data);
  return line;
}

}  // namespace linepik
