// count_lines against the byte-by-byte reader: over many contents, fed at
// several read sizes, both must give the same count or both must fail.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "choice/data_file.h"
#include "choice/line_scan.h"
#include "common/failure.h"
#include "support/fake_platform.h"
#include "support/line_reader.h"

namespace linepik {
namespace {

using namespace std::string_literals;

// What a count found, or nullopt for a failure.
struct Found {
  std::int16_t lines = 0;
  std::int16_t first_blank = 0;
  bool lone_lf = false;
  bool operator==(const Found&) const = default;
};
using Outcome = std::optional<Found>;

void PrintTo(const Found& found, std::ostream* out) {
  *out << found.lines << " lines, first blank " << found.first_blank << (found.lone_lf ? ", lone LF" : "");
}

struct Feed {
  std::size_t largest_read = 1 << 20;
  std::optional<std::size_t> read_error_at;
};

void fill(FakeFiles& fake, const std::string& content, const Feed& feed) {
  fake.contents["DATA"] = content;
  fake.largest_read = feed.largest_read;
  if (feed.read_error_at) fake.read_error_at["DATA"] = *feed.read_error_at;
}

// The counting loop over read_line and at_end: the line rule applied byte
// by byte, written apart from the vector scan that both of the program's
// passes use.
Outcome reference_count(const std::string& content, const Feed& feed, std::size_t block_size) {
  FakeFiles fake;
  fill(fake, content, feed);
  try {
    DataFile data = open_data_file(fake, "DATA");
    LineReader reader = make_line_reader(*data.file, data.name, block_size);
    std::int64_t lines = 0;
    Found found;
    while (!at_end(reader)) {
      const Text line = read_line(reader);
      ++lines;
      if (line.find_first_not_of(' ') == Text::npos && lines <= 1000 && found.first_blank == 0) {
        found.first_blank = static_cast<std::int16_t>(lines);
      }
      if (line.find('\n') != Text::npos) found.lone_lf = true;
    }
    found.lines = static_cast<std::int16_t>(std::min<std::int64_t>(lines, INT16_MAX));
    return found;
  } catch (const StageError&) {
    return std::nullopt;
  }
}

Outcome fast_count(const std::string& content, const Feed& feed, std::size_t parts = 1) {
  FakeFiles fake;
  fill(fake, content, feed);
  try {
    DataFile data = open_data_file(fake, "DATA");
    const LineCount count = count_lines(data, parts);
    return Found{count.lines, count.first_blank, count.lone_lf};
  } catch (const StageError&) {
    return std::nullopt;
  }
}

std::string shown(const std::string& content) {
  if (content.size() > 200) return std::to_string(content.size()) + " bytes";
  std::string text;
  for (const char byte : content) {
    const auto b = static_cast<unsigned char>(byte);
    if (b >= 0x21 && b < 0x7f) {
      text += byte;
    } else {
      static constexpr char hex[] = "0123456789abcdef";
      text += "\\x";
      text += hex[b >> 4];
      text += hex[b & 15];
    }
  }
  return text;
}

std::string feed_shown(const std::string& content, const Feed& feed) {
  return "largest read " + std::to_string(feed.largest_read) + ", read error at " +
         (feed.read_error_at ? std::to_string(*feed.read_error_at) : "none") + ", content " + shown(content);
}

// Without read errors the count cannot depend on how the file is read in:
// one count by the reader as read_line_at opens it serves every read size
// and every split into parts.
void expect_same(const std::string& content, std::initializer_list<std::size_t> largest_reads,
                 std::initializer_list<std::size_t> parts = {1}) {
  const Outcome expected = reference_count(content, {}, 512);
  for (const std::size_t largest_read : largest_reads) {
    for (const std::size_t part_count : parts) {
      SCOPED_TRACE(feed_shown(content, {largest_read, {}}) + ", parts " + std::to_string(part_count));
      EXPECT_EQ(expected, fast_count(content, {largest_read, {}}, part_count));
    }
  }
}

// A read error is met when the content reaches it: a reader going through
// the file from its start fails at it, or stops at a Ctrl-Z before it,
// whatever its block size; parts read side by side must agree.
void expect_same_read_error(const std::string& content, const Feed& feed,
                            std::initializer_list<std::size_t> parts = {1}) {
  const Outcome expected = reference_count(content, feed, 512);
  for (const std::size_t part_count : parts) {
    SCOPED_TRACE(feed_shown(content, feed) + ", parts " + std::to_string(part_count));
    EXPECT_EQ(expected, fast_count(content, feed, part_count));
  }
}

// Read sizes that put block ends everywhere: single bytes, around the
// 64-byte chunks of the scan, around 512, and whole blocks.
const std::initializer_list<std::size_t> read_sizes = {1, 2, 3, 63, 64, 65, 100, 511, 512, 4096, 65537, 1 << 20};

TEST(CountLinesDifferential, EveryShortPatternAtEveryChunkEdge) {
  // Every string of up to four of these bytes, placed across the boundary
  // between two 64-byte chunks, between text and line ends.
  const std::string alphabet = "\r\n\0a\x1a"s;
  std::vector<std::string> patterns{""};
  for (std::size_t begin = 0, length = 1; length <= 4; ++length) {
    const std::size_t end = patterns.size();
    for (std::size_t i = begin; i < end; ++i) {
      for (const char byte : alphabet) patterns.push_back(patterns[i] + byte);
    }
    begin = end;
  }
  const std::string fillers[] = {std::string(70, 'x'), "ab\r\ncd\r\nef\r\n"s + std::string(58, 'y'),
                                 "x\ny\r\n"s + std::string(65, '\0')};
  for (const auto& pattern : patterns) {
    expect_same(pattern, {1 << 20});
    for (const auto& filler : fillers) {
      for (const std::size_t at : {61u, 62u, 63u, 64u, 65u}) {
        const std::string content = filler.substr(0, at) + pattern + filler.substr(0, 70);
        expect_same(content, {1 << 20, 64, 65});
        expect_same(content, {1 << 20}, {2, 3});
      }
    }
  }
}

TEST(CountLinesDifferential, LinesAtTheLengthLimit) {
  // Lines of 32,765 to 32,767 bytes that count, with and without NULs and
  // kept LF CR pairs, ended in every way, at block ends of every kind.
  for (const std::size_t length : {32765u, 32766u, 32767u}) {
    for (const std::string& end : {""s, "\r"s, "\r\n"s, "\n"s, "\n\r"s, "\r\r"s, "\0"s}) {
      for (const int variant : {0, 1, 2}) {
        std::string line(length, 'z');
        if (variant == 1) {
          for (std::size_t i = 100; i < line.size(); i += 997) line.insert(i, 3, '\0');
        }
        if (variant == 2) {
          for (std::size_t i = 50; i + 2 < line.size(); i += 1021) line.replace(i, 2, "\n\r");
        }
        for (const std::string& before : {""s, "a\r\n"s, std::string(63, '\0') + "\r"}) {
          const std::string content = std::string(before).append(line).append(end).append("b\r\n");
          // Byte by byte is slow here, and covered below. Two parts put
          // the boundary inside the long line.
          expect_same(content, {63, 64, 65, 100, 511, 512, 4096, 65537, 1 << 20}, {1, 2});
        }
      }
    }
  }
  expect_same(std::string(32766, 'q'), {1});
  expect_same(std::string(32767, 'q'), {1});
}

// Random contents built from pieces that stress the rule: line ends of
// every sort, NUL runs, long lines close to the limit, a rare Ctrl-Z and
// padding that puts the next piece on a chunk or block edge.
std::string random_content(std::mt19937_64& random, std::size_t target) {
  const auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const std::string ends[] = {"\r\n", "\r", "\n", "\n\r", "\r\r", "\n\n", "\r\n\r\n", "\n\r\n"};
  const char biased[] = {'\r', '\n', '\0', 'a', ' ', '\t', '\x80', '\xff'};
  std::string content;
  while (content.size() < target) {
    switch (below(10)) {
      case 0:
      case 1:
      case 2: {
        const std::size_t length = below(90);
        for (std::size_t i = 0; i < length; ++i) {
          content += below(4) == 0 ? biased[below(sizeof biased)] : static_cast<char>(0x20 + below(95));
        }
        break;
      }
      case 3:
      case 4:
        content += ends[below(std::size(ends))];
        break;
      case 5:
        content.append(1 + below(70), '\0');
        break;
      case 6: {
        // A long line: at the limit or just below it once NULs are dropped,
        // now and then one byte over, or far shorter.
        const std::size_t length = below(4) == 0   ? below(32766)
                                   : below(12) == 0 ? max_line_length + 1
                                                    : max_line_length - below(3);
        std::string line(length, 'L');
        for (std::size_t n = below(4), i = 0; i < n; ++i) line.insert(below(line.size() + 1), 1 + below(3), '\0');
        if (below(2) == 0 && line.size() > 3) line.replace(below(line.size() - 2), 2, "\n\r");
        // Mostly a line of its own: one more byte in front would be too many.
        content += (below(8) == 0 ? "" : "\r\n") + line + (below(8) == 0 ? "" : "\r\n");
        break;
      }
      case 7:
        if (below(40) == 0) content += '\x1a';
        break;
      default: {
        // Pad with text or NULs up to a little before a 64-byte edge, a
        // 512-byte edge or an edge of the scan's block.
        const std::size_t edges[] = {64, 512, scan_block_size};
        const std::size_t edge = edges[below(3)];
        const std::size_t stop = (content.size() / edge + 1) * edge - below(3);
        // Long paddings are NULs, which no line length counts.
        const std::size_t gap = stop - std::min(stop, content.size());
        if (gap < target) content.append(gap, gap > 1000 || below(2) == 0 ? '\0' : 'p');
        break;
      }
    }
  }
  return content;
}

TEST(CountLinesDifferential, RandomContentsAtSeveralReadSizes) {
  std::mt19937_64 random(20240605);
  for (int round = 0; round < 400; ++round) {
    const std::string content = random_content(random, random() % 3000);
    expect_same(content, read_sizes);
    expect_same(content, {64, 1 << 20}, {2, 5});
  }
  for (int round = 0; round < 40; ++round) {
    const std::string content = random_content(random, random() % (3 * scan_block_size));
    expect_same(content, {4096, 65537, scan_block_size - 1, 1 << 20}, {1, 3, 8});
  }
}

TEST(CountLinesDifferential, ReadErrorsAnywhere) {
  std::mt19937_64 random(77);
  for (int round = 0; round < 60; ++round) {
    std::string content = random_content(random, random() % (2 * scan_block_size));
    // A read error past the end of the content must not be reached.
    if (round % 2 == 0) content.insert(random() % (content.size() + 1), 1, '\x1a');
    for (const std::size_t largest_read : {std::size_t{512}, std::size_t{65537}, std::size_t{1} << 20}) {
      // Anywhere, near the end of the file, or just past a Ctrl-Z.
      const std::size_t near = random() % (2 * largest_read);
      const std::size_t stop = std::min(content.find('\x1a'), content.size());
      for (const std::size_t at : {static_cast<std::size_t>(random() % (content.size() + 1)),
                                   content.size() - std::min(near, content.size()), stop + near}) {
        expect_same_read_error(content, {largest_read, at}, {1, 2, 3, 8});
      }
    }
  }
}

TEST(CountLinesDifferential, TypicalFilesPastTheTopOfTheCount) {
  // Many short CR LF and CR lines: the count stops at 32,767, and a line
  // too long far beyond line 1,000 still fails.
  std::mt19937_64 random(5);
  std::string crlf, cr;
  for (int line = 0; line < 40000; ++line) {
    const std::string text(1 + random() % 30, static_cast<char>('A' + random() % 26));
    crlf += text + "\r\n";
    cr += text + "\r";
  }
  for (const std::string& content : {crlf, cr, crlf + std::string(max_line_length + 1, 'x'), cr + "\n\r"}) {
    expect_same(content, {4096, 1 << 20});
  }
  EXPECT_EQ(INT16_MAX, fast_count(crlf, {})->lines);
}

TEST(CountLinesDifferential, BlankLinesCountOnlyWhereTheyCanBeChosen) {
  std::string lines;
  for (int line = 1; line < 1000; ++line) lines.append("text ").append(std::to_string(line)).append("\r\n");
  for (const std::string& line_1000 : {"   "s, ""s, "\0 \0"s, " x "s}) {
    const std::string content = std::string(lines).append(line_1000).append("\r\n").append(lines).append("  \r\n");
    SCOPED_TRACE(shown(line_1000));
    expect_same(content, {512, 1 << 20});
    EXPECT_EQ(line_1000 == " x " ? 0 : 1000, fast_count(content, {})->first_blank);
  }
}

}  // namespace
}  // namespace linepik

namespace linepik {
namespace {

// Two parts of a content of 2 * half bytes meet at byte `half`.
constexpr std::size_t half = 300;

std::string repeated(const std::string& piece, std::size_t size) {
  std::string text;
  while (text.size() < size) text += piece;
  return text.substr(0, size);
}

TEST(CountLinesInParts, PartBoundaryAtEveryByteOfAPattern) {
  // Every string of up to three of these bytes, the boundary between two
  // parts falling before, inside and after it, amid text, lines, NULs and
  // long runs of CR and LF that the second part must look past.
  const std::string alphabet = "\r\n\0a \x1a"s;
  std::vector<std::string> patterns{""};
  for (std::size_t begin = 0, length = 1; length <= 3; ++length) {
    const std::size_t end = patterns.size();
    for (std::size_t i = begin; i < end; ++i) {
      for (const char byte : alphabet) patterns.push_back(patterns[i] + byte);
    }
    begin = end;
  }
  const std::string fillers[] = {"x"s, "\0"s, "\r\n"s, "\n\r"s, "\r"s, " \r\n"s};
  for (const auto& pattern : patterns) {
    for (const auto& before : fillers) {
      for (const auto& after : fillers) {
        // The longest patterns between like fillers only: enough, and fast
        // enough under an emulator.
        if (pattern.size() == 3 && before != after) continue;
        for (std::size_t d = 0; d <= pattern.size() + 1; ++d) {
          const std::string head = repeated(before, half + 1 - d);
          const std::string content = head + pattern + repeated(after, 2 * half - head.size() - pattern.size());
          expect_same(content, {1 << 20}, {2});
        }
      }
    }
  }
}

TEST(CountLinesInParts, RunsOfLineEndsLongerThanAPart) {
  // A part made only of CR and LF bytes has no place to begin of its own:
  // the part before reads on through it.
  for (const std::string& run : {"\r\n"s, "\n\r"s, "\r"s, "\n"s, "\r\r\n"s}) {
    for (const std::string& edge : {"x"s, "\0"s, ""s}) {
      const std::string content = "a\r\n" + repeated(run, 5000) + edge + repeated(run, 3001) + "z";
      SCOPED_TRACE(shown(run) + " " + shown(edge));
      expect_same(content, {1 << 20, 4096, 1000}, {2, 3, 8});
    }
  }
}

TEST(CountLinesInParts, LineTooLongAcrossAPartBoundary) {
  // Large parts start at a whole block: a file of 4 MiB in 4 parts has its
  // boundaries at 1, 2 and 3 MiB. The long line runs across the second.
  const std::size_t boundary = 2 << 20;
  for (const std::size_t length : {max_line_length, max_line_length + 1}) {
    for (const std::size_t in_first : {std::size_t{1}, length / 2, length - 1}) {
      for (const bool nuls : {false, true}) {
        std::string content = repeated("some text\r\n", boundary - in_first - 2) + "\r\n";
        std::string line(length, 'L');
        if (nuls) line.insert(in_first, 100000, '\0');
        content += line + "\r\n";
        content += repeated("more text\r\n", (4 << 20) - content.size());
        SCOPED_TRACE("length " + std::to_string(length) + ", in the first part " + std::to_string(in_first));
        const Outcome outcome = fast_count(content, {}, 4);
        EXPECT_EQ(length <= max_line_length, outcome.has_value());
        expect_same(content, {1 << 20}, {4});
      }
    }
  }
}

TEST(CountLinesInParts, CtrlZInAnyPartHidesTheRest) {
  // Whatever comes after the Ctrl-Z, in its own part or in later ones, a
  // read error or a line too long, is never seen.
  std::mt19937_64 random(1717);
  for (int round = 0; round < 60; ++round) {
    std::string content = random_content(random, 2000 + random() % 6000);
    const std::size_t stop = random() % content.size();
    content.insert(stop, 1, '\x1a');
    if (round % 3 == 0) content += std::string(max_line_length + 10, 'x');
    const std::size_t error_at = stop + 1 + random() % (content.size() - stop);
    for (const std::size_t largest_read : {std::size_t{100}, std::size_t{1} << 20}) {
      expect_same_read_error(content, {largest_read, error_at}, {1, 2, 4, 8});
      expect_same(content, {largest_read}, {2, 4, 8});
    }
  }
}

TEST(CountLinesInParts, MorePartsThanBytes) {
  for (const std::string& content : {""s, "a"s, "\r\n"s, "a\r\nb"s, "\0\0\r"s, "\n\r\n"s}) {
    SCOPED_TRACE(shown(content));
    expect_same(content, {1 << 20, 1}, {2, 5, 8});
  }
}

TEST(CountLinesInParts, ChosenFromTheFileWhenLargeEnough) {
  // count_lines itself picks the parts: one for each whole 8 MiB of the
  // file, no more than the file allows reads side by side, and at most 8.
  constexpr std::size_t mib = 1 << 20;
  const struct {
    std::size_t size;
    std::size_t parallel_reads;
    std::size_t parts;
  } cases[] = {
      {8 * mib - 16, 64, 1}, {8 * mib, 64, 1},  {16 * mib - 16, 64, 1}, {16 * mib, 64, 2},
      {40 * mib, 1, 1},      {40 * mib, 4, 4},  {40 * mib, 64, 5},      {72 * mib, 64, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, " + std::to_string(c.parallel_reads) + " reads side by side");
    FakeFiles fake;
    fake.contents["DATA"] = repeated("a line of text\r\n", c.size - 10) + "\r\n   \r\nend";
    ASSERT_EQ(c.size, fake.contents["DATA"].size());
    fake.parallel_reads = c.parallel_reads;
    DataFile data = open_data_file(fake, "DATA");
    const LineCount count = count_lines(data);
    EXPECT_EQ(INT16_MAX, count.lines);
    EXPECT_EQ(0, count.first_blank);
    EXPECT_FALSE(count.lone_lf);
    EXPECT_EQ(c.parts, data.marks.size());  // each part of plain text begins a scan of its own
  }
}

// read_line_at against the reader: the line of each number is the reader's.
TEST(ReadLineAtDifferential, SameLinesAsTheReader) {
  std::mt19937_64 random(99);
  for (int round = 0; round < 300; ++round) {
    const std::string content = random_content(random, random() % (round < 250 ? 3000 : 3 * scan_block_size));
    FakeFiles reference_files;
    reference_files.contents["DATA"] = content;
    DataFile reference = open_data_file(reference_files, "DATA");
    LineReader reader = make_line_reader(*reference.file, reference.name, 512);
    std::vector<Text> lines;
    try {
      while (!at_end(reader) && lines.size() < 1001) lines.push_back(read_line(reader));
    } catch (const StageError&) {
      // A line too long: the lines before it are still the same.
    }
    for (const std::size_t largest_read : {std::size_t{1} << 20, std::size_t{37}}) {
      FakeFiles fake;
      fake.contents["DATA"] = content;
      fake.largest_read = largest_read;
      DataFile data = open_data_file(fake, "DATA");
      for (std::size_t n = 1; n <= lines.size(); n += 1 + random() % 7) {
        SCOPED_TRACE(feed_shown(content, {largest_read, {}}) + ", line " + std::to_string(n));
        EXPECT_EQ(lines[n - 1], read_line_at(data, static_cast<std::int16_t>(n)));
      }
      if (lines.size() <= 1000) {
        EXPECT_THROW(read_line_at(data, static_cast<std::int16_t>(lines.size() + 1)), StageError);
      }
    }
  }
}

}  // namespace
}  // namespace linepik

namespace linepik {
namespace {

TEST(ReadLineAtDifferential, AfterACountInPartsStartsAtAPart) {
  // Lines of every length around the parts' boundaries, NULs among them:
  // read after a count in parts, every line is the one the reader finds.
  std::mt19937_64 random(4242);
  for (int round = 0; round < 40; ++round) {
    std::string content;
    while (content.size() < 20000) {
      content += std::string(random() % 600, static_cast<char>('a' + random() % 26));
      if (random() % 4 == 0) content.append(random() % 3000, '\0');
      content += random() % 5 == 0 ? "\r" : random() % 7 == 0 ? "\n\r\n" : "\r\n";
    }
    FakeFiles reference_files;
    reference_files.contents["DATA"] = content;
    DataFile reference = open_data_file(reference_files, "DATA");
    LineReader reader = make_line_reader(*reference.file, reference.name, 512);
    std::vector<Text> lines;
    while (!at_end(reader) && lines.size() < 1000) lines.push_back(read_line(reader));
    for (const std::size_t parts : {2u, 5u, 8u}) {
      FakeFiles fake;
      fake.contents["DATA"] = content;
      fake.largest_read = round % 2 == 0 ? 1 << 20 : 333;
      DataFile data = open_data_file(fake, "DATA");
      count_lines(data, parts);
      EXPECT_TRUE(data.marks.size() > 1 && data.marks.size() <= parts);
      for (std::size_t n = 1; n <= lines.size(); ++n) {
        SCOPED_TRACE("round " + std::to_string(round) + ", parts " + std::to_string(parts) + ", line " +
                     std::to_string(n));
        ASSERT_EQ(lines[n - 1], read_line_at(data, static_cast<std::int16_t>(n)));
      }
    }
  }
}

}  // namespace
}  // namespace linepik
