#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>

#include "check/check_files.h"
#include "check/check_options.h"
#include "check/check_program.h"
#include "check/day_draws.h"
#include "choice/line_scan.h"
#include "common/text_checks.h"
#include "choice/random_generator.h"
#include "support/fake_output.h"
#include "support/fake_platform.h"

namespace linepik {
namespace {

TEST(CheckOptions, TimesOfDay) {
  // An empty optional marks a text that must be refused. Every field needs exactly two digits, and
  // hundredths may only follow seconds. The numbers count hundredths from midnight: 23:59 is 23 *
  // 360000 + 59 * 6000 = 8634000.
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"06:00:00.29", 2160029}, {"23:59:59.99", 8639999}, {"00:00:00", 0},       {"12:30:15", 4501500},
      {"06:00", 2160000},       {"23:59", 8634000},       {"24:00", {}},         {"6:00", {}},
      {"06:0", {}},             {"06:00:", {}},           {"06-00", {}},         {"06:00:0", {}},
      {"24:00:00.00", {}},      {"12:60:00.00", {}},      {"12:00:60.00", {}},   {"6:00:00.00", {}},
      {"06:00:00.5", {}},       {"06-00-00.00", {}},      {"06:00:00.00x", {}},  {"", {}},
  };
  for (const auto& [text, hundredths] : cases) {
    SCOPED_TRACE(text);
    const auto time = parse_time_of_day(text);
    ASSERT_EQ(hundredths.has_value(), time.has_value());
    if (time) {
      EXPECT_EQ(*hundredths, hundredths_of_day(*time));
      const std::string given(text);
      // The time is written back in its full form of 11 characters, whatever was left out: 8
      // characters lack the hundredths and 5 lack the seconds too, so "06:00" returns as
      // "06:00:00.00".
      EXPECT_EQ(given.size() == 11 ? given : given.size() == 8 ? given + ".00" : given + ":00.00", time_text(*time));
    }
  }
}

TEST(CheckOptions, WordsAndTheirErrors) {
  std::string error;
  CheckOptions options;
  ASSERT_TRUE(parse_check_options(
      {"--show", "--at", "12:00:00.00", "--spread", "06:00:00.00", "06:00:01.00", "d"}, options, error))
      << error;
  EXPECT_TRUE(options.show);
  EXPECT_EQ(4320000, hundredths_of_day(*options.at));
  EXPECT_EQ(2160100, hundredths_of_day(*options.spread_to));
  EXPECT_EQ("d", options.directory);
  options = {};
  ASSERT_TRUE(parse_check_options({"--", "--show"}, options, error));
  EXPECT_EQ("--show", options.directory) << "after -- a word is the directory";
  const std::pair<std::vector<std::string>, const char*> refused[] = {
      {{"-x"}, "unknown option \"-x\""},
      {{"--at"}, "--at needs a time of day, HH:MM, HH:MM:SS or HH:MM:SS.hh"},
      {{"--spread", "06:00:00.00"}, "--spread needs a time of day, HH:MM, HH:MM:SS or HH:MM:SS.hh"},
      {{"--spread", "07:00:00.00", "06:00:00.00"}, "--spread: 06:00:00.00 comes before 07:00:00.00"},
      {{"a", "b"}, "one directory only, not also \"b\""},
      {{"--format=json", "--show"}, "--format=json gives the report alone, not with --show, --at or --spread"},
      {{"--format=xml"}, "unknown option \"--format=xml\""},
  };
  for (const auto& [words, expected] : refused) {
    SCOPED_TRACE(expected);
    options = {};
    EXPECT_FALSE(parse_check_options(words, options, error));
    EXPECT_EQ(expected, error);
  }
}

TEST(CheckReport, FindingLinesAreEscapedAndPlaced) {
  // The directory "." adds no prefix, and the severity is written out as a word.
  EXPECT_EQ("LINES.DAT:4: warning: w", finding_line({Severity::warning, "LINES.DAT", 4, "w"}, "."));
  EXPECT_EQ("dir/LINEPIK.CFG: error: e", finding_line({Severity::error, "LINEPIK.CFG", 0, "e"}, "dir"));
  // An absolute name already opens from anywhere and takes no prefix.
  EXPECT_EQ("/abs/L.DAT: error: e", finding_line({Severity::error, "/abs/L.DAT", 0, "e"}, "dir"));
  // File name and text are both escaped; the quotes, being printable, stay as they are.
  EXPECT_EQ("a\\x1b[2J.DAT:1: error: \"\\xe9\"", finding_line({Severity::error, "a\x1b[2J.DAT", 1, "\"\xe9\""}, "."));
}

// No byte of the texts acts on the terminal: every control byte shows as
// its picture, in both screens. Only the ANSI screen's own sequences, which
// open its lines, give colours, and only to a terminal.
TEST(CheckReport, ScreensForDisplay) {
  // The fourth line opens with two sequences: the first is the screen's own, the second, ESC
  // [5;41m, belongs to the text and must show as a picture. Byte 0x82 is é in code page 437.
  const std::string ansi =
      "\x1b[J\r\n\x1b[0;1;36m  Tit\x82\r\n\x1b[0;0;37mred \x1b[8mhidden\x1b]0;x\a\x7f\r\n\x1b[0;1;37m\x1b[5;41mX\r\n\x1b[0m\r\n";
  EXPECT_EQ("\n  Tit\xC3\xA9\nred \u241b[8mhidden\u241b]0;x\u2407\u2421\n\u241b[5;41mX\n\n", screen_for_display(ansi, true, false));
  // With colours the result ends in one more reset than the screen holds, after its last line end.
  EXPECT_EQ("\n\x1b[0;1;36m  Tit\xC3\xA9\n\x1b[0;0;37mred \u241b[8mhidden\u241b]0;x\u2407\u2421\n\x1b[0;1;37m\u241b[5;41mX\n"
            "\x1b[0m\n\x1b[0m",
            screen_for_display(ansi, true, true))
      << "the screen's colours and reset kept, its erase dropped; the texts' sequences shown";
  // Of the bytes CR CR LF only the last two end the line; the first CR shows as its picture.
  EXPECT_EQ("\u241b[5;41mFirst\n  a\u240ab\u240d\n", screen_for_display("\x1b[5;41mFirst\r\n  a\nb\r\r\n", false, false))
      << "the MONO screen has no sequence of its own; a lone LF or CR is no line end";
  // The length is given because the text begins with a NUL byte, which would otherwise end it at
  // once.
  EXPECT_EQ("\u2400\u241f \xE2\x96\x91", visible_text(std::string("\0\x1f \xb0", 4)));
}

TEST(DayDraws, StartsCountedAtEveryHundredth) {
  // Both ends of the range count, so a range from a time to itself holds one start.
  const StartsDrawing noon = draws_between({12, 0, 0, 0}, {12, 0, 0, 0}, 1000);
  EXPECT_EQ(1u, noon.starts);
  EXPECT_EQ(1u, noon.distinct_lines());
  EXPECT_EQ(1u, noon.by_line[462]);
  // From hundredth 0 to 29 there are 30 starts, but several draw the same line, which leaves 19
  // distinct ones.
  const StartsDrawing morning = draws_between({6, 0, 0, 0}, {6, 0, 0, 29}, 1000);
  EXPECT_EQ(30u, morning.starts);
  EXPECT_EQ(19u, morning.distinct_lines());
  EXPECT_EQ(0u, morning.waited);
  const StartsDrawing one_line = draws_between({6, 0, 0, 0}, {6, 0, 0, 99}, 1);
  EXPECT_EQ(100u, one_line.starts);
  EXPECT_EQ(1u, one_line.distinct_lines());
  EXPECT_EQ(100u, one_line.by_line[1]) << "every start of a one-line file draws line 1";
  EXPECT_GT(one_line.waited, 0u) << "a file of one line leaves some starts to wait for the clock";
  EXPECT_LT(one_line.waited, one_line.starts);
}

// The whole day's counts come from one cycle of attempts per seed word;
// each start's own draw, by the run's code, gives the same figures, over
// minutes of small files and across midnight.
TEST(DayDraws, AgreeWithEachStartsOwnDraw) {
  // The second range ends at the last hundredth of the day, so a start that waits there goes on at
  // midnight, hundredth 0. The first covers ten minutes, 60001 starts with both ends.
  const struct {
    std::int16_t line_count;
    int from, to;
  } ranges[] = {{3, 2160000, 2220000}, {3, 8639000, 8639999}, {1, 2160000, 2170000}};
  for (const auto& [line_count, from, to] : ranges) {
    SCOPED_TRACE(std::to_string(line_count) + " lines from " + std::to_string(from));
    // Indexed by line number like StartsDrawing::by_line; slot 0 stays zero, as draws_between
    // clears its own, so the two vectors compare whole.
    std::vector<std::size_t> by_line(static_cast<std::size_t>(line_count) + 1, 0);
    std::size_t waited = 0;
    for (int hundredths = from; hundredths <= to; ++hundredths) {
      const StartDraw draw = draw_from(time_at(hundredths), line_count);
      ASSERT_GE(draw.line, 1);
      ++by_line[static_cast<std::size_t>(draw.line)];
      // A wait means that the start's own hundredth fitted no draw, so the draw at a standing
      // clock must find none either; without a wait both must give the same line.
      if (draw.waited > 0) {
        ++waited;
        EXPECT_FALSE(draw_at_standing_clock(time_at(hundredths), line_count));
      } else {
        EXPECT_EQ(draw.line, draw_at_standing_clock(time_at(hundredths), line_count));
      }
    }
    const StartsDrawing drawing = draws_between(time_at(from), time_at(to), line_count);
    EXPECT_EQ(static_cast<std::size_t>(to - from + 1), drawing.starts);
    EXPECT_EQ(by_line, drawing.by_line);
    EXPECT_EQ(waited, drawing.waited);
    // Makes sure that the range holds starts that wait, or the comparison would leave that path
    // untried.
    EXPECT_GT(waited, 0u);
  }
}

TEST(DayDraws, EveryStartOfTheDayDrawsALine) {
  const StartsDrawing day = draws_of_the_day(7);
  EXPECT_EQ(static_cast<std::size_t>(hundredths_per_day), day.starts);
  std::size_t drawn = 0;
  // draws_between empties slot 0 at its end, so a start that found no line would be missing from
  // this sum.
  for (const std::size_t starts : day.by_line) drawn += starts;
  EXPECT_EQ(day.starts, drawn);
  EXPECT_EQ(7u, day.distinct_lines());
}

// Every conversion is linepik-check --fix's, on each platform, given the
// directory that the check was given, as one word of that platform's shells.
TEST(CheckReport, ConversionAdviceForEachPlatform) {
  const ConversionAdvice posix = posix_conversion_advice("my d'ir");
  EXPECT_EQ("linepik-check --fix 'my d'\\''ir'", posix.to_crlf("L.DAT"));
  EXPECT_EQ("linepik-check --fix 'my d'\\''ir'", posix.from_utf8("it's.DAT"));
  EXPECT_EQ("linepik-check --fix 'my d'\\''ir'", posix.from_utf16("/s/L.DAT", "UTF-16LE"));
  EXPECT_EQ("linepik-check --fix", posix_conversion_advice(".").from_utf8("L.DAT"));
  EXPECT_TRUE(posix.backslash_in_names);
  const ConversionAdvice windows = windows_conversion_advice("C:\\My Screens");
  EXPECT_EQ("linepik-check --fix \"C:\\My Screens\"", windows.to_crlf("it's.DAT"));
  EXPECT_EQ("linepik-check --fix \"C:\\My Screens\"", windows.from_utf16("L.DAT", "UTF-16BE"));
  EXPECT_EQ("linepik-check --fix", windows_conversion_advice(".").from_utf8("L.DAT"));
  EXPECT_FALSE(windows.backslash_in_names);
}

// A screen that a run writes in place for a reason the platform gives (a
// mount point of its own) is a warning in the run's words.
TEST(CheckFiles, AScreenWrittenInPlaceIsWarnedInTheRunsWords) {
  FakeFiles files;
  files.contents["LINEPIK.CFG"] = crlf_lines({"T", "L.DAT", "", "S.TXT", "", "R", "red", "red"});
  files.contents["L.DAT"] = "one\r\n";
  files.check_in_place["S.TXT"] = "is a mount point of its own";
  const CheckResult result = check_files(files, posix_conversion_advice("."));
  ASSERT_EQ(1u, result.findings.size());
  EXPECT_EQ(Severity::warning, result.findings[0].severity);
  EXPECT_EQ("value 4 (MONO screen file) S.TXT is a mount point of its own", result.findings[0].text);
  EXPECT_EQ(4u, result.findings[0].line);
}

// A screen refused by a rule of trust is an error whose fix is its
// cause's: not the rights a user's refusal is fixed by.
TEST(CheckFiles, AScreenRefusedByARuleOfTrustGivesItsCausesFix) {
  FakeFiles files;
  files.contents["LINEPIK.CFG"] = crlf_lines({"T", "L.DAT", "S.ANS", "", "", "R", "red", "red"});
  files.contents["L.DAT"] = "one\r\n";
  files.check_untrusted["S.ANS"] = "it has 2 links in a directory that other users may write: remove its other names";
  const CheckResult result = check_files(files, posix_conversion_advice("."));
  ASSERT_EQ(1u, result.findings.size());
  EXPECT_EQ(Severity::error, result.findings[0].severity);
  EXPECT_EQ("screen_refused", result.findings[0].kind);
  EXPECT_EQ("value 3 (ANSI screen file) S.ANS cannot be written: it has 2 links in a directory that other users may "
            "write: remove its other names; a run fails there",
            result.findings[0].text);
  EXPECT_EQ(3u, result.findings[0].line);
}

// The checker opens files through the same seam as a run: whatever the
// platform refuses, it reports, and it writes no screen.
TEST(CheckFiles, RefusalsOfTheSeamAreReported) {
  FakeFiles files;
  files.contents["LINEPIK.CFG"] = crlf_lines({"T", "L.DAT", "S.ANS", "S.TXT", "", "R", "red", "red"});
  // The file exists, so the failure to open it comes from the refusal alone.
  files.contents["L.DAT"] = "one\r\n";
  files.refuse_open.insert("L.DAT");
  files.refuse_check.insert("S.TXT");
  const CheckResult result = check_files(files, posix_conversion_advice("."));
  ASSERT_EQ(2u, result.findings.size());
  EXPECT_EQ("cannot open data file L.DAT: Permission denied; a run shows \"Cannot open .DAT file\": name the data "
            "file in value 2 (data file)",
            result.findings[0].text);
  EXPECT_EQ(2u, result.findings[0].line);
  EXPECT_EQ("value 4 (MONO screen file) S.TXT cannot be written: Permission denied; a run fails there: make its "
            "directory, or let this user write it",
            result.findings[1].text);
  // The refused data file does not end the check: both screen files are still tried, in the order
  // of their values.
  EXPECT_EQ(Names({"S.ANS", "S.TXT"}), files.checked);
  EXPECT_EQ(0, files.open_now);
  // Trying whether the screen can be written must not leave a file behind.
  EXPECT_FALSE(files.contents.count("S.ANS"));
}

// The advice follows the kind of the cause, not its words: the causes may
// be worded anew, and the advice stays; the platform's command to convert
// a file takes the place of a run's.
TEST(CheckFiles, AdviceGoesByTheKindOfTheCause) {
  const struct {
    const char* what;
    std::string config;
    std::string data;
    Finding first;       // its text the end of the finding's
    std::string lacks = {};  // the platform's own advice, which the given one replaces; empty for none
  } cases[] = {
      {"a value too long, its quote left open", crlf_lines({"T", "L.DAT", "\"S.ANS"}) + std::string(33000, 'x'),
       "one\r\n", {Severity::error, "LINEPIK.CFG", 3, "; shorten it, or close its quotes"}},
      {"a line too long", crlf_lines({"T", "L.DAT", "S.ANS", "", "", "R", "red", "red"}),
       "one\r\n" + std::string(max_line_length + 1, 'x') + "\r\nthree\r\n",
       {Severity::error, "L.DAT", 2, "line 2 is longer than 32766 bytes; a run fails on it: break it up"}},
      {"values missing", crlf_lines({"T", "L.DAT", "S.ANS"}), "one\r\n",
       {Severity::error, "LINEPIK.CFG", 3, "; give it eight values, one a line, in the order of the manual page"}},
      {"values run together by LF line ends", "T\nL.DAT\nS.ANS\n", "one\r\n",
       {Severity::error, "LINEPIK.CFG", 1, "(convert LINEPIK.CFG); give it eight values, one a line, in the order of "
                                           "the manual page"},
       "linepik-check --fix"},
  };
  const ConversionAdvice advice{[](const std::string& file) { return "(convert " + file + ")"; },
                                [](const std::string& file) { return "(from UTF-8 " + file + ")"; },
                                [](const std::string& file, std::string_view) { return "(from UTF-16 " + file + ")"; }};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFiles files;
    files.contents["LINEPIK.CFG"] = c.config;
    files.contents["L.DAT"] = c.data;
    const CheckResult result = check_files(files, advice);
    ASSERT_FALSE(result.findings.empty());
    const Finding& found = result.findings.front();
    EXPECT_EQ(c.first.severity, found.severity);
    EXPECT_EQ(c.first.file, found.file);
    EXPECT_EQ(c.first.line, found.line);
    EXPECT_TRUE(found.text.ends_with(c.first.text)) << found.text;
    if (!c.lacks.empty()) {
      EXPECT_EQ(std::string::npos, found.text.find(c.lacks)) << found.text;
    }
  }
}

// A LINEPIK.CFG that is there but refused (a root run's refusal of a
// user's file) is not told to be made: its cause carries the fix.
TEST(CheckFiles, ARefusedLinepikCfgIsNotToldToBeMade) {
  FakeFiles files;
  files.contents["LINEPIK.CFG"] = crlf_lines({"T", "L.DAT", "S.ANS", "", "", "R", "red", "red"});
  files.refuse_open.insert("LINEPIK.CFG");
  const struct {
    bool present;
    std::string text;
  } cases[] = {
      {false, "cannot open LINEPIK.CFG: Permission denied; a run shows \"Cannot open LINEPIK.CFG file\": make "
              "LINEPIK.CFG in this directory, eight values a line each"},
      {true, "cannot open LINEPIK.CFG: Permission denied; a run shows \"Cannot open LINEPIK.CFG file\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.present);
    const CheckResult result = check_files(files, posix_conversion_advice("."), {c.present, ""});
    ASSERT_EQ(1u, result.findings.size());
    EXPECT_EQ(c.text, result.findings[0].text);
  }
}

// As root, a LINEPIK.CFG of another user is that user's job: the report
// says so first, with the check as that user, then gives root's verdict.
// An owner with no account is a number, quoted so that a shell does not
// take it for a comment.
TEST(CheckProgram, AsRootAnotherUsersJobIsToldToBeCheckedAsThatUser) {
  const struct {
    std::string owner;
    std::string as_user;  // in the sudo command
    std::string runuser;  // the same without sudo, for a name
  } cases[] = {{"kiosk", "kiosk", ", or without sudo runuser -u kiosk -- linepik-check '/srv/it'\\''s'"},
               {"#4242", "'#4242'", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.owner);
    FakeFiles files;
    FakeClock clock;
    FakeOutput output;
    files.contents["LINEPIK.CFG"] = crlf_lines({"T", "L.DAT", "S.ANS", "", "", "R", "red", "red"});
    files.refuse_open.insert("LINEPIK.CFG");
    const auto enter = [](const std::string&, std::string&) { return true; };
    const CheckSeam seam{files, clock, output, false, enter, posix_conversion_advice,
                         [&] { return ConfigFacts{true, c.owner}; }};
    EXPECT_EQ(check_found_error, check_program({"/srv/it's"}, "9", seam));
    EXPECT_EQ(std::vector<std::string>{
                  "/srv/it's/LINEPIK.CFG: warning: belongs to " + c.owner + ", and this check runs as root: a job of " +
                  c.owner + " is checked as " + c.owner + " (sudo -u " + c.as_user +
                  " linepik-check '/srv/it'\\''s'" + c.runuser +
                  "); what follows is what a run as root would meet here\n"
                  "/srv/it's/LINEPIK.CFG: error: cannot open LINEPIK.CFG: Permission denied; a run shows \"Cannot open "
                  "LINEPIK.CFG file\"\n"
                  "linepik-check: 1 error, 1 warning: a run would fail\n"},
              output.err_writes);
  }
}

// What editors and people do to the files, each said as what it is: a
// file saved as UTF-16, with the command that converts it (and not the
// advice for its LFs, which would not), a quote left open, and a Windows
// path where a backslash is a byte of a name.
TEST(CheckFiles, WhatEditorsAndPeopleDoIsNamed) {
  const std::string usual = crlf_lines({"T", "L.DAT", "S.ANS", "", "", "R", "red", "red"});
  const auto utf16le = [](const std::string& text, bool mark) {
    std::string wide = mark ? "\xFF\xFE" : "";
    for (const char c : text) wide += std::string{c, '\0'};
    return wide;
  };
  const auto utf16be = [](const std::string& text) {
    std::string wide = "\xFE\xFF";
    for (const char c : text) wide += std::string{'\0', c};
    return wide;
  };
  const struct {
    const char* what;
    std::string config;
    std::string data;
    std::string kind;
    Severity severity;
    Text file;
    std::size_t line;
    std::string holds;
  } cases[] = {
      {"LINEPIK.CFG saved as UTF-16 with its mark", utf16le(usual, true), "one\r\n", "config_utf16", Severity::warning,
       "LINEPIK.CFG", 0,
       "saved as UTF-16 (\"Unicode\"), two bytes a character, not code page 437: a run drops its NULs and reads the "
       "rest as code page 437, the mark at its start too; convert it with linepik-check --fix"},
      {"LINEPIK.CFG saved as UTF-16, big-endian", utf16be(usual), "one\r\n", "config_utf16", Severity::warning,
       "LINEPIK.CFG", 0, "not code page 437"},
      {"the data file saved as UTF-16 without a mark", usual, utf16le("one\r\ntwo\r\n", false), "data_utf16",
       Severity::warning, "L.DAT", 0, "the mark at its start too; convert it with linepik-check --fix"},
      // U+0141 is the bytes 41 01: a run reads "A" and the control byte 0x01.
      {"the data file saved as UTF-16, a half a control byte", usual,
       utf16le("one\r\n", true) + std::string("\x41\x01\r\0\n\0", 6), "data_utf16", Severity::warning, "L.DAT", 0,
       "convert it with linepik-check --fix"},
      {"a quote left open on line 5", crlf_lines({"T", "L.DAT", "S.ANS", "", "\"Hall B, floor 2", "R", "red", "red"}),
       "one\r\n", "quote_left_open", Severity::error, "LINEPIK.CFG", 5,
       "value 5 (MONO first line) opens a double quote on line 5 that no quote closes: it swallowed the rest of the "
       "file, and LINEPIK.CFG ends after 5 of its 8 values; close the quote on this line"},
      {"a Windows path for a screen", crlf_lines({"T", "L.DAT", "", "C:\\Screens\\SCREEN.TXT", "", "R", "red", "red"}),
       "one\r\n", "backslash_in_name", Severity::warning, "LINEPIK.CFG", 4,
       "value 4 (MONO screen file) C:\\Screens\\SCREEN.TXT holds a backslash, which on this system is a byte of the "
       "name, not a separator: a run writes the file of that whole name in the current directory; separate "
       "directories with /"},
      {"a Windows path for the data file", crlf_lines({"T", "D:\\L.DAT", "S.ANS", "", "", "R", "red", "red"}), "",
       "backslash_in_name", Severity::warning, "LINEPIK.CFG", 2, "a run reads the file of that whole name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFiles files;
    files.contents["LINEPIK.CFG"] = c.config;
    files.contents["L.DAT"] = c.data;
    const CheckResult result = check_files(files, posix_conversion_advice("."));
    ASSERT_FALSE(result.findings.empty());
    const Finding& found = result.findings.front();
    EXPECT_EQ(c.kind, found.kind);
    EXPECT_EQ(c.severity, found.severity);
    EXPECT_EQ(c.file, found.file);
    EXPECT_EQ(c.line, found.line);
    EXPECT_NE(std::string::npos, found.text.find(c.holds)) << found.text;
    // No LF advice, and no byte warning, after a file's UTF-16 verdict.
    for (const Finding& f : result.findings) {
      if (!c.kind.ends_with("_utf16")) break;
      EXPECT_FALSE(f.kind.ends_with("_lf_line_ends") || f.kind.ends_with("control_byte") || f.kind.ends_with("utf8"))
          << f.text;
    }
    EXPECT_EQ(1, files.most_open) << "one file open at a time, as a run holds them";
    EXPECT_EQ(0, files.open_now);
  }
  // Windows takes a backslash for a separator: no warning there.
  FakeFiles files;
  files.contents["LINEPIK.CFG"] = crlf_lines({"T", "L.DAT", "s\\S.ANS", "", "", "R", "red", "red"});
  files.contents["L.DAT"] = "one\r\n";
  EXPECT_TRUE(check_files(files, windows_conversion_advice(".")).findings.empty());
}

TEST(CheckProgram, PreviewsFollowOnlyACleanCheck) {
  FakeFiles files;
  FakeClock clock;
  FakeOutput output;
  files.contents["LINEPIK.CFG"] = crlf_lines({"T", "L.DAT", "S.ANS", "", "", "R", "red", "red"});
  files.contents["L.DAT"] = crlf_lines({"one", "two"});
  const auto enter = [](const std::string&, std::string&) { return true; };
  const CheckSeam seam{files, clock, output, false, enter, posix_conversion_advice};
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
  EXPECT_EQ(check_not_run, check_program({"x"}, "9", {files, clock, output, false, refuse, posix_conversion_advice}));
  EXPECT_EQ(std::vector<std::string>{"linepik-check: x: Not a directory\n"}, output.err_writes);
}

// The JSON report holds what the plain one does, and the same exit status:
// a finding of each severity, with a line and without, a name escaped as
// the plain report escapes it; then a clean directory, its findings none.
TEST(CheckProgram, JsonReportIsOneDocumentOfEveryFinding) {
  FakeFiles files;
  FakeClock clock;
  FakeOutput output;
  files.contents["LINEPIK.CFG"] = crlf_lines({"T", "L\x01.DAT", "S.ANS", "", "", "R", "rot", "red"});
  files.contents["L\x01.DAT"] = "one\ntwo\n";
  const auto enter = [](const std::string&, std::string&) { return true; };
  const CheckSeam seam{files, clock, output, false, enter, posix_conversion_advice};
  EXPECT_EQ(check_found_error, check_program({"--format=json", "d"}, "9", seam));
  EXPECT_TRUE(output.err_writes.empty());
  ASSERT_EQ(1u, output.out_writes.size());
  const auto report = nlohmann::json::parse(output.out_writes[0]);
  const auto& findings = report.at("findings");
  ASSERT_EQ(2u, findings.size()) << report.dump(2);
  EXPECT_EQ("d/LINEPIK.CFG", findings[0].at("file"));
  EXPECT_EQ(7, findings[0].at("line"));
  EXPECT_EQ("error", findings[0].at("severity"));
  EXPECT_EQ("bad_colour", findings[0].at("kind"));
  EXPECT_EQ("value 7 (title colour): \"rot\" is no colour name (did you mean \"red\"?)", findings[0].at("message"));
  EXPECT_EQ("d/L\\x01.DAT", findings[1].at("file"));
  EXPECT_TRUE(findings[1].at("line").is_null());
  EXPECT_EQ("warning", findings[1].at("severity"));
  EXPECT_EQ("data_lf_line_ends", findings[1].at("kind"));
  EXPECT_EQ(1, report.at("summary").at("errors"));
  EXPECT_EQ(1, report.at("summary").at("warnings"));
  EXPECT_EQ(false, report.at("summary").at("run_succeeds"));
  EXPECT_EQ("linepik-check: 1 error, 1 warning: a run would fail", report.at("summary").at("text"));

  files.contents["LINEPIK.CFG"] = crlf_lines({"T", "L.DAT", "S.ANS", "", "", "R", "red", "red"});
  files.contents["L.DAT"] = crlf_lines({"one", "two"});
  output = {};
  EXPECT_EQ(check_clean, check_program({"--format=json"}, "9", seam));
  ASSERT_EQ(1u, output.out_writes.size());
  const auto clean = nlohmann::json::parse(output.out_writes[0]);
  EXPECT_TRUE(clean.at("findings").empty());
  EXPECT_EQ(true, clean.at("summary").at("run_succeeds"));
  EXPECT_TRUE(output.err_writes.empty());

  // The first line is a line like any other; a warning alone lets a run
  // succeed.
  files.contents["LINEPIK.CFG"] = crlf_lines({"T\xc3\xa9", "L.DAT", "S.ANS", "", "", "R", "red", "red"});
  output = {};
  EXPECT_EQ(check_clean, check_program({"--format=json"}, "9", seam));
  ASSERT_EQ(1u, output.out_writes.size());
  const auto warned = nlohmann::json::parse(output.out_writes[0]);
  const auto& first_line = warned.at("findings");
  ASSERT_EQ(1u, first_line.size()) << first_line.dump(2);
  EXPECT_EQ("title_utf8", first_line[0].at("kind"));
  EXPECT_EQ(1, first_line[0].at("line"));
  EXPECT_EQ(true, warned.at("summary").at("run_succeeds"));
}

// A report or preview the system refuses, whole or in part, is no verdict:
// exit 2, whatever the check found, and the cause on standard error where
// that stream still takes it.
TEST(CheckProgram, AReportOrPreviewNotWrittenWholeFailsTheCheck) {
  FakeFiles files;
  FakeClock clock;
  files.contents["LINES.DAT"] = crlf_lines({"one", "two"});
  const std::string good = crlf_lines({"T", "LINES.DAT", "S.ANS", "", "", "R", "red", "red"});
  const std::string bad = crlf_lines({"T", "LINES.DAT", "S.ANS", "", "", "R", "rot", "red"});
  const std::string cause = "linepik-check: standard output could not be written whole: No space left on device\n";
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    const std::string& config;
    bool out_refused;  // else standard error
    std::string err;   // all that standard error gets
  } cases[] = {
      {"the JSON report", {"--format=json"}, good, true, cause},
      {"the JSON report of an error", {"--format=json"}, bad, true, cause},
      {"--show", {"--show"}, good, true, "linepik-check: no error, no warning: a run succeeds\n" + cause},
      {"--at", {"--at", "06:00"}, good, true, "linepik-check: no error, no warning: a run succeeds\n" + cause},
      {"the plain report", {}, good, false, ""},
      {"the plain report of an error", {}, bad, false, ""},
      {"--help", {"--help"}, good, true, cause},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    files.contents["LINEPIK.CFG"] = c.config;
    FakeOutput output;
    (c.out_refused ? output.out_refused : output.err_refused) = "No space left on device";
    const auto enter = [](const std::string&, std::string&) { return true; };
    EXPECT_EQ(check_not_run, check_program(c.arguments, "9", {files, clock, output, false, enter, posix_conversion_advice}));
    std::string err;
    for (const std::string& write : output.err_writes) err += write;
    EXPECT_EQ(c.err, err);
  }
  // What was never written cannot fail: the plain report with standard
  // output refused.
  files.contents["LINEPIK.CFG"] = good;
  FakeOutput output;
  output.out_refused = "No space left on device";
  const auto enter = [](const std::string&, std::string&) { return true; };
  EXPECT_EQ(check_clean, check_program({}, "9", {files, clock, output, false, enter, posix_conversion_advice}));
}

// With --format=json, a check that cannot run still gives one document:
// no finding, nothing counted, the cause as its text.
TEST(CheckProgram, JsonSaysTheCheckCouldNotRun) {
  FakeFiles files;
  FakeClock clock;
  const auto refuse = [](const std::string&, std::string& error) {
    error = "No such file or directory";
    return false;
  };
  const struct {
    std::vector<std::string> arguments;
    std::string text;
  } cases[] = {
      {{"--format=json", "gone"}, "linepik-check: gone: No such file or directory: the check could not run"},
      {{"--format=json", "--at"},
       "linepik-check: --at needs a time of day, HH:MM, HH:MM:SS or HH:MM:SS.hh: the check could not run"},
      {{"--show", "--format=json"},
       "linepik-check: --format=json gives the report alone, not with --show, --at or --spread: the check could not "
       "run"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    FakeOutput output;
    EXPECT_EQ(check_not_run, check_program(c.arguments, "9", {files, clock, output, false, refuse, posix_conversion_advice}));
    ASSERT_EQ(1u, output.out_writes.size());
    const auto report = nlohmann::json::parse(output.out_writes[0]);
    EXPECT_TRUE(report.at("findings").empty());
    const auto& summary = report.at("summary");
    EXPECT_EQ(false, summary.at("checked"));
    EXPECT_TRUE(summary.at("errors").is_null());
    EXPECT_TRUE(summary.at("warnings").is_null());
    EXPECT_TRUE(summary.at("run_succeeds").is_null());
    EXPECT_EQ(c.text, summary.at("text"));
    ASSERT_FALSE(output.err_writes.empty());
    const std::string said = c.text.substr(0, c.text.size() - std::string(": the check could not run").size());
    EXPECT_TRUE(output.err_writes[0].starts_with(said + "\n")) << output.err_writes[0];
  }
  // Without --format=json, standard output stays empty.
  FakeOutput output;
  EXPECT_EQ(check_not_run, check_program({"gone"}, "9", {files, clock, output, false, refuse, posix_conversion_advice}));
  EXPECT_TRUE(output.out_writes.empty());
}

}  // namespace
}  // namespace linepik
