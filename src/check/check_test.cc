#include <gtest/gtest.h>

#include <set>

#include "check/check_files.h"
#include "check/check_options.h"
#include "check/check_program.h"
#include "choice/random_generator.h"
#include "support/fake_output.h"
#include "support/fake_platform.h"

namespace linepik {
namespace {

TEST(CheckOptions, TimesOfDay) {
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"06:00:00.29", 2160029}, {"23:59:59.99", 8639999}, {"00:00:00", 0},       {"12:30:15", 4501500},
      {"24:00:00.00", {}},      {"12:60:00.00", {}},      {"12:00:60.00", {}},   {"6:00:00.00", {}},
      {"06:00:00.5", {}},       {"06-00-00.00", {}},      {"06:00:00.00x", {}},  {"", {}},
  };
  for (const auto& [text, hundredths] : cases) {
    SCOPED_TRACE(text);
    const auto time = parse_time_of_day(text);
    ASSERT_EQ(hundredths.has_value(), time.has_value());
    if (time) {
      EXPECT_EQ(*hundredths, hundredths_of_day(*time));
      EXPECT_EQ(std::string(text).size() == 11 ? text : std::string(text) + ".00", time_text(*time));
    }
  }
}

TEST(CheckOptions, WordsAndTheirErrors) {
  std::string error;
  auto options = parse_check_options({"--show", "--at", "12:00:00.00", "--spread", "06:00:00.00", "06:00:01.00", "d"},
                                     error);
  ASSERT_TRUE(options) << error;
  EXPECT_TRUE(options->show);
  EXPECT_EQ(4320000, hundredths_of_day(*options->at));
  EXPECT_EQ(2160100, hundredths_of_day(*options->spread_to));
  EXPECT_EQ("d", options->directory);
  options = parse_check_options({"--", "--show"}, error);
  ASSERT_TRUE(options);
  EXPECT_EQ("--show", options->directory) << "after -- a word is the directory";
  const std::pair<std::vector<std::string>, const char*> refused[] = {
      {{"-x"}, "unknown option \"-x\""},
      {{"--at"}, "--at needs a time of day, HH:MM:SS.hh"},
      {{"--spread", "06:00:00.00"}, "--spread needs a time of day, HH:MM:SS.hh"},
      {{"--spread", "07:00:00.00", "06:00:00.00"}, "--spread: 06:00:00.00 comes before 07:00:00.00"},
      {{"a", "b"}, "one directory only, not also \"b\""},
  };
  for (const auto& [words, expected] : refused) {
    SCOPED_TRACE(expected);
    EXPECT_FALSE(parse_check_options(words, error));
    EXPECT_EQ(expected, error);
  }
}

TEST(CheckReport, FindingLinesAreEscapedAndPlaced) {
  EXPECT_EQ("LINES.DAT:4: warning: w", finding_line({Severity::warning, "LINES.DAT", 4, "w"}, "."));
  EXPECT_EQ("dir/LINEPIK.CFG: error: e", finding_line({Severity::error, "LINEPIK.CFG", 0, "e"}, "dir"));
  EXPECT_EQ("/abs/L.DAT: error: e", finding_line({Severity::error, "/abs/L.DAT", 0, "e"}, "dir"));
  EXPECT_EQ("a\\x1b[2J.DAT:1: error: \"\\xe9\"", finding_line({Severity::error, "a\x1b[2J.DAT", 1, "\"\xe9\""}, "."));
}

TEST(CheckReport, ScreensForDisplay) {
  const std::string ansi = "\x1b[J\r\n\x1b[0;1;36m  Tit\x82\r\n\x1b[0;0;37mred \x1b]0;x\a\r\n\x1b[0m\r\n";
  EXPECT_EQ("\n  Tit\xC3\xA9\nred \\x1b]0;x\\x07\n\n", screen_for_display(ansi, false));
  EXPECT_EQ("\n\x1b[0;1;36m  Tit\xC3\xA9\n\x1b[0;0;37mred \\x1b]0;x\\x07\n\x1b[0m\n\x1b[0m", screen_for_display(ansi, true))
      << "colours only, no erase; a stray ESC escaped; attributes reset at the end";
}

TEST(CheckReport, SpreadCountsEveryHundredth) {
  const Spread noon = draw_spread({12, 0, 0, 0}, {12, 0, 0, 0}, 1000);
  EXPECT_EQ(1u, noon.starts);
  EXPECT_EQ(1u, noon.distinct_lines);
  const Spread morning = draw_spread({6, 0, 0, 0}, {6, 0, 0, 29}, 1000);
  EXPECT_EQ(30u, morning.starts);
  EXPECT_EQ(19u, morning.distinct_lines);
  EXPECT_EQ(0u, morning.undetermined);
  const Spread one_line = draw_spread({6, 0, 0, 0}, {6, 0, 0, 99}, 1);
  EXPECT_EQ(100u, one_line.starts);
  EXPECT_EQ(1u, one_line.distinct_lines);
  EXPECT_GT(one_line.undetermined, 0u) << "a file of one line leaves some starts to the moving clock";
  EXPECT_LT(one_line.undetermined, one_line.starts);
}

// The spread draws once per seed word: the same figures as a draw at
// every hundredth, over ten minutes of a small file.
TEST(CheckReport, SpreadAgreesWithADrawAtEveryHundredth) {
  std::set<std::int16_t> lines;
  std::size_t undetermined = 0;
  for (int hundredths = 2160000; hundredths <= 2220000; ++hundredths) {
    const auto line = draw_at_standing_clock(
        {hundredths / 360000, hundredths / 6000 % 60, hundredths / 100 % 60, hundredths % 100}, 3);
    if (line) {
      lines.insert(*line);
    } else {
      ++undetermined;
    }
  }
  const Spread spread = draw_spread({6, 0, 0, 0}, {6, 10, 0, 0}, 3);
  EXPECT_EQ(60001u, spread.starts);
  EXPECT_EQ(lines.size(), spread.distinct_lines);
  EXPECT_EQ(undetermined, spread.undetermined);
  EXPECT_GT(undetermined, 0u);
}

// The checker opens files through the same seam as a run: whatever the
// platform refuses, it reports, and it writes no screen.
TEST(CheckFiles, RefusalsOfTheSeamAreReported) {
  FakeFiles files;
  files.contents["LINEPIK.CFG"] = crlf_lines({"T", "L.DAT", "S.ANS", "S.TXT", "", "R", "red", "red"});
  files.contents["L.DAT"] = "one\r\n";
  files.refuse_open.insert("L.DAT");
  files.refuse_check.insert("S.TXT");
  const CheckResult result = check_files(files);
  ASSERT_EQ(2u, result.findings.size());
  EXPECT_EQ("cannot open data file L.DAT: Permission denied; a run shows \"Cannot open .DAT file\": name the data "
            "file in value 2 (data file)",
            result.findings[0].text);
  EXPECT_EQ(2u, result.findings[0].line);
  EXPECT_EQ("value 4 (MONO screen file) S.TXT cannot be written: Permission denied; a run fails there: make its "
            "directory, or let this user write it",
            result.findings[1].text);
  EXPECT_EQ(Names({"S.ANS", "S.TXT"}), files.checked);
  EXPECT_EQ(0, files.open_now);
  EXPECT_FALSE(files.contents.count("S.ANS"));
}

TEST(CheckProgram, PreviewsFollowOnlyACleanCheck) {
  FakeFiles files;
  FakeClock clock;
  FakeOutput output;
  files.contents["LINEPIK.CFG"] = crlf_lines({"T", "L.DAT", "S.ANS", "", "", "R", "red", "red"});
  files.contents["L.DAT"] = crlf_lines({"one", "two"});
  const auto enter = [](const std::string&, std::string&) { return true; };
  const CheckSeam seam{files, clock, output, false, enter};
  EXPECT_EQ(check_clean, check_program({"--at", "12:00:00.00"}, "9", seam));
  EXPECT_EQ(std::vector<std::string>{"linepik-check: no error, no warning: a run succeeds\n"}, output.err_writes);
  ASSERT_EQ(1u, output.out_writes.size());
  EXPECT_TRUE(output.out_writes[0].starts_with("12:00:00.00: ")) << output.out_writes[0];
  files.contents["LINEPIK.CFG"] = crlf_lines({"T", "L.DAT", "S.ANS", "", "", "R", "rot", "red"});
  output = {};
  EXPECT_EQ(check_found_error, check_program({"--at", "12:00:00.00"}, "9", seam));
  EXPECT_TRUE(output.out_writes.empty());
  output = {};
  const auto refuse = [](const std::string&, std::string& error) {
    error = "Not a directory";
    return false;
  };
  EXPECT_EQ(check_usage_error, check_program({"x"}, "9", {files, clock, output, false, refuse}));
  EXPECT_EQ(std::vector<std::string>{"linepik-check: x: Not a directory\n"}, output.err_writes);
}

}  // namespace
}  // namespace linepik
