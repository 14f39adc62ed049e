#include "choice/data_file.h"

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
    scan_lines(scan, block);
  }
  return scanned_lines(scan);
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
