// Any bytes as a data file: count_lines and read_line_at cut it into the
// lines that the whole-string reference cuts, or fail where it says a line
// is too long; however the file arrives in reads.
#include <algorithm>
#include <optional>

#include "choice/data_file.h"
#include "choice/line_scan.h"
#include "common/failure.h"
#include "support/fake_platform.h"
#include "oracle.h"

namespace linepik::fuzzing {
namespace {

const Text data_name = "LINES.DAT";

struct Reading {
  std::optional<std::int16_t> count;
  std::optional<Text> line;   // the line asked for, when it could be read
  bool past_last_fails = false;
  int most_open = 0;
  int still_open = 0;
};

// Counts, then reads line number `pick` % count + 1 and the line after the
// last one.
Reading read_data(const std::string& bytes, std::size_t largest_read, unsigned pick) {
  FakeFiles fake;
  fake.contents[data_name] = bytes;
  fake.largest_read = largest_read;
  Reading reading;
  {
    DataFile data = open_data_file(fake, data_name);
    try {
      reading.count = count_lines(data).lines;
    } catch (const StageError&) {
    }
    // In parts side by side the count is the same, or fails alike.
    std::optional<std::int16_t> in_parts;
    try {
      in_parts = count_lines(data, 2 + pick % 7).lines;
    } catch (const StageError&) {
    }
    FUZZ_CHECK(in_parts == reading.count);
    if (reading.count && *reading.count > 0) {
      const auto number = static_cast<std::int16_t>(pick % static_cast<unsigned>(*reading.count) + 1);
      reading.line = read_line_at(data, number);
      if (*reading.count < INT16_MAX) {
        try {
          read_line_at(data, static_cast<std::int16_t>(*reading.count + 1));
        } catch (const StageError&) {
          reading.past_last_fails = true;
        }
      }
    }
  }
  reading.most_open = fake.most_open;
  reading.still_open = fake.open_now;
  return reading;
}

}  // namespace
}  // namespace linepik::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace linepik;
  using namespace linepik::fuzzing;
  if (size < 2) return 0;
  const unsigned pick = data[0] | unsigned{data[1]} << 8;
  const std::string bytes = from_bytes(data + 2, size - 2);
  const auto expected = reference_lines(bytes);

  // Reads of one byte split every CR LF and every block; on long inputs
  // reads of 511 bytes do that too and keep the fuzzer fast.
  for (const std::size_t largest_read : {std::size_t{1} << 20, bytes.size() <= 4096 ? std::size_t{1} : std::size_t{511}}) {
    const Reading reading = read_data(bytes, largest_read, pick);
    FUZZ_CHECK(reading.most_open == 1);
    FUZZ_CHECK(reading.still_open == 0);
    FUZZ_CHECK(reading.count.has_value() == expected.has_value());
    if (!expected) continue;
    const auto lines = static_cast<std::int16_t>(std::min<std::size_t>(expected->size(), INT16_MAX));
    FUZZ_CHECK(*reading.count == lines);
    if (lines == 0) continue;
    FUZZ_CHECK(reading.line == (*expected)[pick % static_cast<unsigned>(lines)]);
    FUZZ_CHECK(reading.line->size() <= max_line_length);
    FUZZ_CHECK(reading.line->find('\0') == Text::npos);
    if (lines < INT16_MAX) FUZZ_CHECK(reading.past_last_fails);
  }
  return 0;
}
