/*
 * Checks how a data file is cut into lines by running the count, the fetch by line number and the
 * visit over contents held in a fake file system. One table of contents and expected lines goes
 * through all three, at several read sizes and in one or two parts. The other tests take single
 * edges: length and count limits, early stops, read errors, and a file changed between count and
 * fetch, where one DataFile must serve both passes.
 */
#include "choice/data_file.h"

#include "choice/line_scan.h"

#include <gtest/gtest.h>

#include "common/failure.h"
#include "support/fake_platform.h"

namespace linepik {
namespace {

using namespace std::string_literals;

struct LineCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> lines;
};

// A kept LF at byte 4031 and a CR at byte 4032, line 2 blank, in 8,064
// bytes: the scan takes the plain text from byte 4032 on at once, and two
// parts meet there. The CR is line 3's, not a line end.
LineCase kept_cr_at_a_part_boundary() {
  const std::string third = std::string(4028, 'x') + "\n\r" + std::string(1000, 'y');
  LineCase c{"kept LF and CR at a part boundary", "a\r\r" + third + "\r\n", {"a", "", third}};
  const std::string more(61, 'm');
  // Stops with room for at least one more line, so the last one can be sized to end the file at
  // exactly 8,064 bytes: from 5,035 bytes, 47 lines of 63 bytes reach 7,996, which leaves 66 z's
  // and CR LF.
  while (c.bytes.size() + 2 * (more.size() + 2) < 8064) {
    c.bytes += more + "\r\n";
    c.lines.push_back(more);
  }
  c.lines.push_back(std::string(8064 - c.bytes.size() - 2, 'z'));
  c.bytes += c.lines.back() + "\r\n";
  return c;
}

// The s suffix keeps embedded NULs in the string, where a plain literal would end at the first.
// "\x1a" stands apart from a following A or B because the hex escape would take those letters as
// further digits.
const LineCase line_cases[] = {
    {"empty", ""s, {}},
    {"Ctrl-Z first", "\x1a" "A\r\n"s, {}},
    {"no line end", "A"s, {"A"}},
    {"CR", "A\r"s, {"A"}},
    {"CR LF", "A\r\n"s, {"A"}},
    {"two CR LF", "A\r\n\r\n"s, {"A", ""}},
    {"CR CR", "A\r\rB"s, {"A", "", "B"}},
    {"LF only", "A\nB\nC\n"s, {"A\nB\nC\n"}},
    {"CR after LF stays", "A\n\rB\r\n"s, {"A\n\rB"}},
    {"LF at line start", "A\r\n\nB\r\n"s, {"A", "\nB"}},
    {"trailing NULs make a line", "A\r\n\0\0"s, {"A", ""}},
    {"NUL dropped", "A\0B\r\n"s, {"AB"}},
    {"LF NUL CR: the CR ends", "A\n\0\rB"s, {"A\n", "B"}},
    {"LF CR CR: the second CR ends", "A\n\r\rB"s, {"A\n\r", "B"}},
    {"Ctrl-Z hides the rest", "A\r\n\x1a" "B\r\n"s, {"A"}},
    {"Ctrl-Z after CR", "A\r\x1a\n"s, {"A"}},
    {"bytes kept", "  \t\x80\xff x  \r\n"s, {"  \t\x80\xff x  "}},
    kept_cr_at_a_part_boundary(),
};

// The lines of the file as count_lines, in `parts` parts, and read_line_at
// see them; a line counted that cannot be read stands as its cause.
std::vector<std::string> lines_of(FakeFiles& fake, std::size_t parts = 1) {
  DataFile data = open_data_file(fake, "d");
  const int count = count_lines(data, parts).lines;
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) {
    try {
      lines.push_back(read_line_at(data, static_cast<std::int16_t>(n)));
    } catch (const StageError& error) {
      // The cause takes the line's place, so the comparison shows which line failed and why, and
      // later lines are still read.
      lines.push_back(std::string("no line: ") + error.what());
    }
  }
  return lines;
}

std::int16_t count_of(FakeFiles& fake, const std::string& name = "d") {
  DataFile data = open_data_file(fake, name);
  return count_lines(data).lines;
}

Text line_of(FakeFiles& fake, std::int16_t line_number) {
  DataFile data = open_data_file(fake, "d");
  return read_line_at(data, line_number);
}

// Every line in turn, as the checker reads them.
std::vector<std::string> visited(FakeFiles& fake, std::int64_t last = 1000) {
  DataFile data = open_data_file(fake, "d");
  std::vector<std::string> lines;
  const std::int64_t too_long = visit_lines(data, last, [&](std::int64_t number, const Text& line) {
    // The line is not yet stored here, so the first call must bring number 1 with zero lines held.
    EXPECT_EQ(static_cast<std::int64_t>(lines.size()) + 1, number);
    lines.push_back(line);
  });
  EXPECT_EQ(0, too_long);
  return lines;
}

// The run's count, whole or in two parts, and its fetch, and the
// checker's visit, cut every file alike, read in pieces of any size.
TEST(DataFile, LineRule) {
  for (const auto& c : line_cases) {
    // Reads of one byte split every CR LF pair between two reads; reads of up to 1 MiB can take
    // each whole file at once.
    for (const std::size_t largest_read : {std::size_t{1}, std::size_t{2}, std::size_t{512}, std::size_t{1} << 20}) {
      SCOPED_TRACE(std::string(c.what) + ", reads of " + std::to_string(largest_read));
      FakeFiles fake;
      fake.contents["d"] = c.bytes;
      fake.largest_read = largest_read;
      for (const std::size_t parts : {std::size_t{1}, std::size_t{2}}) {
        const std::vector<std::string> lines = lines_of(fake, parts);
        EXPECT_EQ(c.lines.size(), lines.size()) << "lines counted, parts: " << parts;
        EXPECT_EQ(c.lines, lines) << "parts: " << parts;
      }
      EXPECT_EQ(c.lines, visited(fake));
      EXPECT_EQ(0, fake.open_now);
    }
  }
}

TEST(DataFile, VisitingStopsWhereAsked) {
  FakeFiles fake;
  fake.contents["d"] = std::string(511, 'a') + "\r\nb\r\nc";
  EXPECT_EQ((std::vector<std::string>{std::string(511, 'a'), "b"}), visited(fake, 2)) << "no further than asked";
  EXPECT_EQ((std::vector<std::string>{std::string(511, 'a'), "b", "c"}), visited(fake));
}

TEST(DataFile, VisitingStopsAtTheLineTooLong) {
  FakeFiles fake;
  fake.contents["d"] = "a\r\nb\r\n" + std::string(max_line_length + 1, 'x') + "\r\nd\r\n";
  DataFile data = open_data_file(fake, "d");
  std::vector<std::string> lines;
  EXPECT_EQ(3, visit_lines(data, 1000, [&](std::int64_t, const Text& line) { lines.push_back(line); }));
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), lines);
}

TEST(DataFile, CrLfAcrossABlockBoundary) {
  FakeFiles fake;
  fake.contents["d"] = std::string(511, 'a') + "\r\nb\r\n";
  EXPECT_EQ((std::vector<std::string>{std::string(511, 'a'), "b"}), lines_of(fake));
}

TEST(DataFile, LineLengthLimit) {
  const std::string longest(max_line_length, 'x');
  FakeFiles fake;
  // A NUL is no part of the line and does not count against it.
  fake.contents["d"] = longest + "\r\n" + longest.substr(1) + "\0y"s;
  // The second line is 32,767 bytes in the file but 32,766 without its NUL, just within the limit.
  EXPECT_EQ((std::vector<std::string>{longest, longest.substr(1) + "y"}), lines_of(fake));

  fake.contents["d"] = "a\r\n" + longest + "x\r\n";
  EXPECT_THROW(count_of(fake), StageError);
}

TEST(DataFile, ReadsNoFurtherThanTheChosenLine) {
  FakeFiles fake;
  fake.contents["d"] = "one\r\ntwo\r\nthree\r\n";
  fake.read_error_at["d"] = 10;  // anything past "two" would fail
  fake.largest_read = 5;
  EXPECT_EQ("two", line_of(fake, 2));
  EXPECT_THROW(count_of(fake), StageError);
}

TEST(DataFile, FailuresAreStageErrors) {
  FakeFiles fake;
  EXPECT_THROW(count_of(fake, "missing"), StageError);
  EXPECT_THROW(count_of(fake, ""), StageError);
  fake.contents["d"] = "only\r\n";
  EXPECT_THROW(line_of(fake, 2), StageError);  // a line number past the last line
}

TEST(DataFile, CountStopsAtTheTopOfItsRange) {
  FakeFiles fake;
  std::string many;
  // 40,000 lines would overflow the 16-bit count, which must stay at its top value instead.
  for (int n = 0; n < 40000; ++n) many += "x\r";
  fake.contents["d"] = many;
  EXPECT_EQ(32767, count_of(fake));
}

TEST(DataFile, BothPassesReadTheFileOpenedOnce) {
  FakeFiles fake;
  fake.contents["d"] = "one\r\ntwo\r\n";
  DataFile data = open_data_file(fake, "d");
  EXPECT_EQ(2, count_lines(data).lines);
  EXPECT_EQ("two", read_line_at(data, 2));
  EXPECT_EQ((Names{"d"}), fake.opened);
}

TEST(DataFile, ChangedBetweenThePassesFails) {
  for (const std::string changed : {"one\r\ntwo\r\nthree\r\n", "The only li", "one\r\ntwO\r\n"}) {
    SCOPED_TRACE(changed);
    FakeFiles fake;
    fake.contents["d"] = "one\r\ntwo\r\n";
    DataFile data = open_data_file(fake, "d");
    EXPECT_EQ(2, count_lines(data).lines);
    fake.rewrite("d", changed);
    try {
      read_line_at(data, 1);
      ADD_FAILURE() << "no failure";
    } catch (const StageError& error) {
      EXPECT_EQ("d changed while it was read", std::string(error.what()));
    }
  }
}

}  // namespace
}  // namespace linepik

namespace linepik {
namespace {

// Of its kind, too, which the checker tells it by.
TEST(DataFile, ALineTooLongNamesTheFileInEveryPart) {
  FakeFiles fake;
  std::string content;
  // These lines alone pass the 32,767 that a count can report, so the length check has to go on
  // after that number is reached.
  for (int n = 0; n < 100000; ++n) content += "a\r\n";
  fake.contents["d"] = content + std::string(max_line_length + 1, 'x') + "\r\n";
  for (const std::size_t parts : {std::size_t{1}, std::size_t{3}}) {
    DataFile data = open_data_file(fake, "d");
    try {
      count_lines(data, parts);
      ADD_FAILURE() << "no failure in " << parts << " parts";
    } catch (const StageError& error) {
      EXPECT_EQ(line_too_long("d"), error.what());
      EXPECT_EQ(CauseKind::line_too_long, error.kind);
    }
  }
  fake.contents["d"] = std::string(max_line_length + 1, 'x') + "\r\nb\r\n";
  DataFile data = open_data_file(fake, "d");
  try {
    read_line_at(data, 2);
    ADD_FAILURE() << "no failure skipping the line too long";
  } catch (const StageError& error) {
    EXPECT_EQ(line_too_long("d"), error.what());
    EXPECT_EQ(CauseKind::line_too_long, error.kind);
  }
}

}  // namespace
}  // namespace linepik
