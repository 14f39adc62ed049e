/*
 * Drives whole runs through run() on a fake platform and checks what each one leaves behind: its
 * console events, the files it opened, its diagnostics and the screens it wrote. A test usually
 * puts a LINEPIK.CFG built by config and a lines.dat into the fake's contents, sets the clock or a
 * file fault, calls run once and then reads the fake back. The fault has to be set before the
 * call, because run goes from the banner to the last pause without returning. Expected console
 * output is put together with join from blocks of events in the order run_stages shows them, so
 * moving a pause or a colour there breaks many tests at once.
 */
#include "run/run.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "support/expected_advice.h"
#include "support/fake_platform.h"
#include "run/banner.h"

namespace linepik {
namespace {

// The parameters do not follow the order of the file: the title's left half is value 1 but comes
// last here, since few cases change it. The data file's name, value 5 and the title's right half
// are fixed.
std::string config(const std::string& ansi, const std::string& mono, const std::string& title_colour = "b.white",
                   const std::string& line_colour = "cyan", const std::string& title_left = "Hello") {
  // One value a line, so value n stands on line n as long as no value holds a comma outside
  // quotes. The causes expected below that name a value and its line count on this.
  return crlf_lines({title_left, "lines.dat", ansi, mono, "first", "World", title_colour, line_colour});
}

// Takes its first list by value and returns the copy, so the shared constants below can be joined
// again and again without changing.
Events join(Events first, const Events& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// The warning of a file saved as UTF-16, up to its conversion.
const std::string utf16_said =
    "the file is saved as UTF-16 (\"Unicode\"), two bytes a character, not code page 437: a run drops its NULs and "
    "reads the rest as code page 437, the mark at its start too; convert it with ";

// Each failure's message, then the pause that ends every run.
const Events config_unreadable = join(config_failure_lines, {"[pause 3]"});
// Two steps lead here: both screen names empty, and nothing else. The check comes before the
// colours are resolved and before the data file is opened.
const Events no_screen_files = join(no_screen_files_lines, {"[pause 3]"});
// Shown for a bad colour in value 7 or value 8. No data file has been opened by then, so the cases
// that expect it list LINEPIK.CFG alone as opened.
const Events bad_colour = join(colour_failure_lines, {"[pause 3]"});
// The message with the most causes: run_stages sets this handler once the colours are resolved and
// keeps it to the end, so a fault in the title, the clock or a screen shows it as well as one in
// the data file.
const Events data_unreadable = join(data_failure_lines, {"[pause 3]"});

// One row for both the failing and the successful runs. The optional members stay last and have
// defaults, so that a row can stop after the names opened; a new member put in between would shift
// the values of the rows that go further.
struct RunCase {
  const char* what;
  std::map<std::string, std::string> files;
  // Compared in full, pauses included, so an extra or a missing event fails the case too.
  Events after_banner;  // the colour set after the banner comes first
  // Names in the order they were tried. A name that could not be opened is listed too, as the
  // missing LINEPIK.CFG shows.
  Names opened;
  std::string cause = {};  // the diagnostic line of a failure
  // Applied to lines.dat alone; a row that leaves it empty reads the file without a fault.
  std::optional<std::size_t> data_read_error_at = {};
  std::optional<TimeOfDay> clock_stands_at = {};
};

// The run takes no directory, so a LINEPIK.CFG it cannot open is named
// with the one it looked in; one it opened needs no such note.
TEST(Run, ALinepikCfgNotOpenedIsNamedWithItsDirectory) {
  // Nothing is put into the fake's files, so the very first open fails and values.opened stays
  // false; with a directory given, run_stages then adds the note to the cause.
  FakePlatform missing;
  // Built by hand, since the directory is the platform's fifth member and the other tests leave it
  // out: their cause for the same failure ends at "No such file or directory".
  EXPECT_EQ(RunResult::failed,
            run({missing.console, missing.files, missing.clock, missing.diagnostics, "/srv/screens"}));
  EXPECT_EQ(Names{"cannot open LINEPIK.CFG: No such file or directory; looked for in the current directory, "
                  "/srv/screens"},
            missing.diagnostics.lines);
  FakePlatform empty;
  // Present but empty: the file opens, so the failure is passed on as it was thrown although a
  // directory is given here too.
  empty.files.contents["LINEPIK.CFG"] = "";
  EXPECT_EQ(RunResult::failed, run({empty.console, empty.files, empty.clock, empty.diagnostics, "/srv/screens"}));
  EXPECT_EQ(Names{"LINEPIK.CFG holds no value"}, empty.diagnostics.lines);
}

// The stage reached picks the message, not the kind of fault. An empty LINEPIK.CFG gets the
// configuration message, but one that ends after its first value gets the data-file message,
// because read_settings has by then called back to change the handler. The case without screen
// files also has the title colour "nonsense" and still gets the file-name message, as that check
// runs first. The empty title is found only after lines.dat was opened, since the line is drawn
// before the texts are prepared.
TEST(Run, EveryFailureShowsTheMessageOfTheHandlerInForce) {
  // For the cases that must get as far as the draw or beyond it: one line that can be drawn and
  // shown, so that only the fault under test can end the run.
  const std::string data = "A line\r\n";
  const RunCase cases[] = {
      {"no configuration", {}, join({"[colour 7]"}, config_unreadable), {"LINEPIK.CFG"},
       "cannot open LINEPIK.CFG: No such file or directory"},
      {"empty configuration", {{"LINEPIK.CFG", ""}}, join({"[colour 7]"}, config_unreadable), {"LINEPIK.CFG"},
       "LINEPIK.CFG holds no value"},
      {"one field", {{"LINEPIK.CFG", "Hello\r\n"}}, join({"[colour 7]"}, data_unreadable), {"LINEPIK.CFG"},
       "LINEPIK.CFG ends after 1 of its 8 values"},
      {"LF line ends in the configuration", {{"LINEPIK.CFG", "Hello\nlines.dat\ns.ans\n"}},
       join({"[colour 7]"}, data_unreadable), {"LINEPIK.CFG"},
       "LINEPIK.CFG ends after 1 of its 8 values: lines end in LF alone, which ends no line; convert it with " +
           testing::expected_to_crlf("LINEPIK.CFG")},
      {"LF line ends in a configuration saved as UTF-16",
       {{"LINEPIK.CFG", testing::as_utf16le("Hello\nlines.dat\ns.ans\n", true)}}, join({"[colour 7]"}, data_unreadable),
       {"LINEPIK.CFG"},
       "LINEPIK.CFG ends after 1 of its 8 values: " + utf16_said + testing::expected_from_utf16("LINEPIK.CFG", "UTF-16")},
      {"no screen file", {{"LINEPIK.CFG", config("", "", "nonsense")}}, join({"[colour 7]"}, no_screen_files),
       {"LINEPIK.CFG"},
       "no screen file is named: value 3 (ANSI screen file) and value 4 (MONO screen file) are both empty"},
      {"bad title colour", {{"LINEPIK.CFG", config("s.ans", "", "black")}}, join({"[colour 7]"}, bad_colour),
       {"LINEPIK.CFG"}, "LINEPIK.CFG value 7 (title colour) on line 7: \"black\" is no colour name; the names are in the manual page"},
      {"a mistyped colour gets the nearest name", {{"LINEPIK.CFG", config("s.ans", "", "b.cyna")}},
       join({"[colour 7]"}, bad_colour), {"LINEPIK.CFG"},
       "LINEPIK.CFG value 7 (title colour) on line 7: \"b.cyna\" is no colour name (did you mean \"b.cyan\"?)"},
      {"a comma in value 5 moves the colours down",
       {{"LINEPIK.CFG", crlf_lines({"Word", "lines.dat", "s.ans", "s.txt", "Operations, board", "of the hour",
                                    "b.white", "cyan"})}},
       join({"[colour 7]"}, bad_colour), {"LINEPIK.CFG"},
       "LINEPIK.CFG value 7 (title colour) on line 6: \"of the hour\" is no colour name; the comma in value 5 "
       "(MONO first line) on line 5 moved the later values down: quote that value to keep the comma"},
      {"a comma in value 1 moves the data file's name down",
       {{"LINEPIK.CFG", crlf_lines({"Hello, there", "lines.dat", "s.ans", "s.txt", "first", "red", "cyan"})}},
       join({"[colour 7]"}, data_unreadable), {"LINEPIK.CFG", "there"},
       "cannot open data file there: No such file or directory; the comma in value 1 (title left) on line 1 moved "
       "the later values down: quote that value to keep the comma"},
      {"a comma in the title shifts the values",
       {{"LINEPIK.CFG", config("s.ans", "s.txt", "b.white", "cyan", "Hello, there")}},
       join({"[colour 7]"}, bad_colour), {"LINEPIK.CFG"},
       "LINEPIK.CFG value 7 (title colour) on line 6: \"World\" is no colour name; the comma in value 1 (title "
       "left) on line 1 moved the later values down: quote that value to keep the comma"},
      {"commas on one line of values move nothing", {{"LINEPIK.CFG", "Hello,lines.dat,s.ans,,first,World,black,red"}},
       join({"[colour 7]"}, bad_colour), {"LINEPIK.CFG"},
       "LINEPIK.CFG value 7 (title colour) on line 1: \"black\" is no colour name; the names are in the manual page"},
      {"empty line colour", {{"LINEPIK.CFG", config("", "s.txt", "white", "")}},
       join({"[colour 7]"}, bad_colour), {"LINEPIK.CFG"},
       "LINEPIK.CFG value 8 (line colour) on line 8: \"\" is no colour name; the names are in the manual page"},
      {"colour with a control byte, shown escaped", {{"LINEPIK.CFG", config("", "s.txt", "re\x1b[d")}},
       join({"[colour 7]"}, bad_colour), {"LINEPIK.CFG"},
       "LINEPIK.CFG value 7 (title colour) on line 7: \"re\\x1b[d\" is no colour name (did you mean \"red\"?)"},
      {"missing data file", {{"LINEPIK.CFG", config("s.ans", "s.txt")}}, join({"[colour 7]"}, data_unreadable),
       {"LINEPIK.CFG", "lines.dat"}, "cannot open data file lines.dat: No such file or directory"},
      {"empty data file", {{"LINEPIK.CFG", config("s.ans", "s.txt")}, {"lines.dat", ""}},
       join({"[colour 7]"}, data_unreadable), {"LINEPIK.CFG", "lines.dat"}, "lines.dat holds no line"},
      {"data file read error", {{"LINEPIK.CFG", config("s.ans", "s.txt")}, {"lines.dat", "unread"}},
       join({"[colour 7]"}, data_unreadable), {"LINEPIK.CFG", "lines.dat"},
       "cannot read lines.dat: Input/output error", 3},
      {"data line too long", {{"LINEPIK.CFG", config("s.ans", "s.txt")}, {"lines.dat", std::string(40000, 'x')}},
       join({"[colour 7]"}, data_unreadable), {"LINEPIK.CFG", "lines.dat"},
       "lines.dat has a line longer than 32766 bytes"},
      {"empty title", {{"LINEPIK.CFG", crlf_lines({"", "lines.dat", "s.ans", "", "", "  ", "red", "red"})},
                       {"lines.dat", data}},
       join({"[colour 7]"}, data_unreadable), {"LINEPIK.CFG", "lines.dat"},
       "the title is empty or only spaces: LINEPIK.CFG value 1 (title left) and value 6 (title right)"},
      {"title too long",
       {{"LINEPIK.CFG", config("s.ans", "s.txt", "b.white", "cyan", "\"" + std::string(32766, 't') + "\"")},
        {"lines.dat", data}},
       join({"[colour 7]"}, data_unreadable), {"LINEPIK.CFG", "lines.dat"},
       "the title, values 1 and 6 of LINEPIK.CFG joined, is longer than 32767 bytes"},
      {"chosen line of spaces", {{"LINEPIK.CFG", config("s.ans", "s.txt")}, {"lines.dat", "    \r\n"}},
       join({"[colour 7]"}, data_unreadable), {"LINEPIK.CFG", "lines.dat"},
       "line 1 of lines.dat, the one drawn, is empty or only spaces"},
      {"a clock that stands still where no draw fits", {{"LINEPIK.CFG", config("s.ans", "s.txt")}, {"lines.dat", data}},
       join({"[colour 7]"}, data_unreadable), {"LINEPIK.CFG", "lines.dat"},
       "the system clock stood still or went back for 10 s, so no line could be drawn: check that the clock runs "
       "(its time source, or the clock of the virtual machine or container)",
       {}, TimeOfDay{6, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    // Replaces the fake's whole contents, so a case without a LINEPIK.CFG really has none.
    fake.files.contents = c.files;
    if (c.data_read_error_at) fake.files.read_error_at["lines.dat"] = *c.data_read_error_at;
    // The clock is first read for the draw, after the lines were counted, so this case still
    // expects both input files opened and no one-second pause, which comes only after the draw.
    if (c.clock_stands_at) {
      fake.clock.times = {*c.clock_stands_at};
      fake.clock.stands_still = true;
    }
    EXPECT_EQ(RunResult::failed, run(fake.platform()));
    EXPECT_EQ(c.after_banner, fake.console.after_banner());
    EXPECT_EQ(c.opened, fake.files.opened);
    // The failure leaves by an exception, so this holds only if each stage closes its file while
    // unwinding.
    EXPECT_EQ(0, fake.files.open_now);
    // One file at a time, at most: the configuration is closed before the data file is opened.
    EXPECT_LE(fake.files.most_open, 1);
    // These cases all fail before the screen stages, so neither file may exist, not even empty or
    // in part.
    EXPECT_FALSE(fake.files.contents.count("s.ans"));
    EXPECT_FALSE(fake.files.contents.count("s.txt"));
    // Exactly one line: the cause is said once, and nothing else goes to that channel.
    EXPECT_EQ(Names{c.cause}, fake.diagnostics.lines);
    // A run may have gathered warnings before it failed. With screen_warnings_from still at
    // SIZE_MAX, run starts its loop at the end of the list and says none of them.
    EXPECT_EQ(Names{}, fake.diagnostics.warnings) << "warnings belong to a run that succeeded";
  }
}

TEST(Run, BannerComesFirstInLightCyanOnBlack) {
  // No files are given, so the run fails right after the banner; its result is of no interest
  // here.
  FakePlatform fake;
  run(fake.platform());
  // The empty string is the blank line above the banner, written after the screen is cleared.
  Events expected{"[text mode]", "[colour 11 0]", "[clear]", ""};
  for (auto line : banner_lines) {
    EXPECT_EQ(35u, line.size());
    expected.emplace_back(line);
  }
  expected.push_back("[colour 7]");
  // Twelve is four events before the banner's lines, seven lines and the colour set after them.
  // When banner_lines grows or shrinks, this number must change with it, or the two lists differ
  // in length.
  EXPECT_EQ(expected, Events(fake.console.events.begin(), fake.console.events.begin() + 12));
}

// A console that fails at its first line: the banner's.
class ConsoleGone final : public Console {
 public:
  // The calls that only prepare the screen succeed, so the failure comes from the banner's text
  // and not from an earlier step. write_lines is not overridden and keeps what Console gives it.
  void enter_text_mode() override {}
  void set_colour(int, std::optional<int>) override {}
  void clear_screen() override {}
  void write_text(std::string_view) override { throw std::runtime_error("the console is gone"); }
  void write_line(std::string_view) override { throw std::runtime_error("the console is gone"); }
  // Must not throw: run makes its last pause outside its try block, and an exception from there
  // would leave run instead of becoming a failed result.
  void pause_seconds(int) override {}
};

// No handler is in force during the banner: its failure is said as the
// cause alone, and the run has still failed.
TEST(Run, AFailureDuringTheBannerFailsTheRun) {
  FakePlatform fake;
  // Both inputs are good, so the console alone can fail this run.
  fake.files.contents["LINEPIK.CFG"] = config("s.ans", "s.txt");
  fake.files.contents["lines.dat"] = "A line\r\n";
  ConsoleGone console;
  EXPECT_EQ(RunResult::failed, run({console, fake.files, fake.clock, fake.diagnostics}));
  // The cause gets out because no handler is set. With one, report would first write the message
  // to this same console, which throws, and the cause would never reach the diagnostics.
  EXPECT_EQ(Names{"the console is gone"}, fake.diagnostics.lines);
  // Nothing was opened: the banner comes before the first stage.
  EXPECT_EQ(Names{}, fake.files.opened);
}

// The colour is set before the line and stays in force afterwards, so a failure in the MONO stage
// is shown in it.
const Events ansi_finished{"[colour 6]", ansi_finished_line};
// The two-second pause in here belongs to the MONO message itself. The one between the two screen
// stages is a separate event, which the tests add on their own.
const Events mono_finished{"[colour 5]", mono_finished_line, "[pause 2]", "[colour 7]", "", done_line};

// The pause between the screen stages does not depend on which screens are named: with the MONO
// screen alone the pauses of one and two seconds follow each other, and with the ANSI screen alone
// the two-second pause runs straight into the final three.
TEST(Run, SuccessfulRunsShowTheirProgressLines) {
  const RunCase cases[] = {
      {"both screens", {{"LINEPIK.CFG", config("s.ans", "s.txt")}},
       join(join(join({"[colour 7]", "[pause 1]"}, ansi_finished), {"[pause 2]"}), join(mono_finished, {"[pause 3]"})),
       {"LINEPIK.CFG", "lines.dat", "s.ans", "s.txt"}},
      {"ANSI only", {{"LINEPIK.CFG", config("s.ans", "")}},
       join(join({"[colour 7]", "[pause 1]"}, ansi_finished), {"[pause 2]", "[pause 3]"}),
       {"LINEPIK.CFG", "lines.dat", "s.ans"}},
      {"MONO only", {{"LINEPIK.CFG", config("", "s.txt")}},
       join({"[colour 7]", "[pause 1]", "[pause 2]"}, join(mono_finished, {"[pause 3]"})),
       {"LINEPIK.CFG", "lines.dat", "s.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    fake.files.contents = c.files;
    // The same for each case, so the rows list only their configuration.
    fake.files.contents["lines.dat"] = "A line\r\n";
    EXPECT_EQ(RunResult::succeeded, run(fake.platform()));
    EXPECT_EQ(c.after_banner, fake.console.after_banner());
    EXPECT_EQ(c.opened, fake.files.opened);
    EXPECT_LE(fake.files.most_open, 1);
    EXPECT_EQ(Names{}, fake.diagnostics.lines);
    // One short line in the data file is no likely mistake and must not be warned of.
    EXPECT_EQ(Names{}, fake.diagnostics.warnings);
  }
}

// A screen in place whose directory could not be synced is finished: the
// run says so and goes on, and warns of it at the end.
TEST(Run, AScreenInPlaceButNotSyncedIsFinishedAndWarnedOf) {
  FakePlatform fake;
  fake.files.contents["LINEPIK.CFG"] = config("s.ans", "s.txt");
  fake.files.contents["lines.dat"] = "A line\r\n";
  // An old screen is there first, so the check on the contents below shows that it was replaced in
  // spite of the warning.
  fake.files.contents["s.ans"] = "old ansi";
  fake.files.unsynced_commit.insert("s.ans");
  EXPECT_EQ(RunResult::succeeded, run(fake.platform()));
  EXPECT_EQ(join(join(join({"[colour 7]", "[pause 1]"}, ansi_finished), {"[pause 2]"}), join(mono_finished, {"[pause 3]"})),
            fake.console.after_banner());
  EXPECT_EQ(ansi_screen(testing::usual_line), fake.files.contents["s.ans"]);
  // "first" is value 5 as config writes it, the line that opens the MONO screen.
  EXPECT_EQ(mono_screen(testing::usual_line, "first"), fake.files.contents["s.txt"]);
  EXPECT_EQ(Names{}, fake.diagnostics.lines);
  EXPECT_EQ(Names{"ANSI screen file s.ans is in place, but its directory could not be synced: Input/output error"},
            fake.diagnostics.warnings);
}

// The ANSI screen in place but unsynced, then the MONO screen refused: the
// failure is reported, and so is the state the ANSI screen was left in.
TEST(Run, AnUnsyncedScreenIsWarnedOfWhenALaterScreenFails) {
  FakePlatform fake;
  fake.files.contents["LINEPIK.CFG"] = config("s.ans", "s.txt");
  fake.files.contents["lines.dat"] = "A line\r\n";
  fake.files.unsynced_commit.insert("s.ans");
  fake.files.refuse_commit.insert("s.txt");
  EXPECT_EQ(RunResult::failed, run(fake.platform()));
  EXPECT_EQ(ansi_screen(testing::usual_line), fake.files.contents["s.ans"]);
  // Only the number of causes is checked here; the wording of a refused commit is checked by the
  // tests of failing screens.
  ASSERT_EQ(1u, fake.diagnostics.lines.size());
  EXPECT_EQ(Names{"ANSI screen file s.ans is in place, but its directory could not be synced: Input/output error"},
            fake.diagnostics.warnings);
}

// Lines count from 1, so a blank of 0 means that none is blank. The blank line holds two spaces
// rather than nothing.
std::string numbered_lines(int count, int blank) {
  std::string data;
  for (int n = 1; n <= count; ++n) data += (n == blank ? std::string("  ") : "line " + std::to_string(n)) + "\r\n";
  return data;
}

// Likely mistakes are said, one warning each, and change nothing else: the
// same console, the same screens as the run would give without them.
// Lines of "Caf\u00e9 N" in UTF-8.
std::string utf8_lines(int count) {
  std::string lines;
  // C3 A9 is one character in UTF-8 but two in code page 437. The space after it also ends the
  // escape: a hexadecimal digit in its place would be taken as part of the number.
  for (int i = 1; i <= count; ++i) lines += "Caf\xC3\xA9 " + std::to_string(i) + "\r\n";
  return lines;
}

TEST(Run, WarningsForLikelyMistakesChangeNothingElse) {
  struct Case {
    const char* what;
    // The whole file as bytes, not its values, so that a case can put a mark before it, save it as
    // UTF-16 or end a line differently.
    std::string config;
    std::string data;
    // In the order they are said: a line with both a mark and UTF-8 text gets the warning of the
    // mark first.
    Names warnings;
  };
  const std::string usual = config("s.ans", "s.txt");
  const Case cases[] = {
      {"none", usual, numbered_lines(1000, 0), {}},
      {"LF line ends in the data file", usual, "one\ntwo\nthree\n",
       {"lines.dat: the file is one line: its lines end in LF alone, which ends no line; convert it with " +
        testing::expected_to_crlf("lines.dat")}},
      {"a stray LF in one line", usual, "one\r\ntw\no\r\n" + numbered_lines(998, 0),
       {"lines.dat: some lines hold an LF that ends no line; convert the file with " +
        testing::expected_to_crlf("lines.dat")}},
      {"a CR straight after an LF", usual, "a\n\rb\r\n" + numbered_lines(999, 0),
       {"lines.dat: some lines hold an LF that ends no line; convert the file with " +
        testing::expected_to_crlf("lines.dat")}},
      {"1,001 lines", usual, numbered_lines(1001, 0),
       {"lines.dat: the file holds 1001 lines; lines after line 1000 can never be drawn"}},
      {"40,000 lines", usual, numbered_lines(40000, 0),
       {"lines.dat: the file holds at least 32767 lines; lines after line 1000 can never be drawn"}},
      {"a blank line", usual, numbered_lines(1000, 7),
       {"lines.dat: line 7 is empty or only spaces; a run that draws it fails"}},
      {"a blank line past 1,000", usual, numbered_lines(1000, 0) + "\r\n",
       {"lines.dat: the file holds 1001 lines; lines after line 1000 can never be drawn"}},
      {"LF line ends in the configuration",
       "Hello\r\nlines.dat\r\ns.ans\r\ns.txt\r\nfirst\nmore\r\nWorld\r\nb.white\r\ncyan\r\n",
       numbered_lines(1000, 0),
       {"LINEPIK.CFG: lines end in LF alone, which ends no line; convert it with " +
        testing::expected_to_crlf("LINEPIK.CFG")}},
      {"a byte-order mark before the configuration", "\xEF\xBB\xBF" + usual, numbered_lines(1000, 0),
       {"LINEPIK.CFG: the title (values 1 and 6) begins with a UTF-8 byte-order mark: save the file without one"}},
      {"a UTF-8 title", config("s.ans", "s.txt", "b.white", "cyan", "Caf\xC3\xA9"), numbered_lines(1000, 0),
       {"LINEPIK.CFG: the title (values 1 and 6) is UTF-8, not code page 437: convert the file with " +
        testing::expected_from_utf8("LINEPIK.CFG")}},
      {"a code page 437 title", config("s.ans", "s.txt", "b.white", "cyan", "Caf\x82"), numbered_lines(1000, 0), {}},
      {"UTF-8 lines", usual, utf8_lines(1000),
       {"lines.dat: line 462 is UTF-8, not code page 437: convert the file with " +
        testing::expected_from_utf8("lines.dat")}},
      {"LINEPIK.CFG saved as UTF-16, its lines ended by CR LF", testing::as_utf16le(usual, true),
       numbered_lines(1000, 0), {"LINEPIK.CFG: " + utf16_said + testing::expected_from_utf16("LINEPIK.CFG", "UTF-16")}},
      {"the data file saved as UTF-16, its lines ended by LF alone", usual,
       testing::as_utf16le("one\ntwo\nthree\n", false),
       {"lines.dat: " + utf16_said + testing::expected_from_utf16("lines.dat", "UTF-16LE")}},
      {"a byte-order mark before the line drawn", usual, "\xEF\xBB\xBFone\r\n",
       {"lines.dat: line 1 begins with a UTF-8 byte-order mark: save the file without one"}},
      {"a byte-order mark before a UTF-8 line", usual, "\xEF\xBB\xBF" + utf8_lines(1),
       {"lines.dat: line 1 begins with a UTF-8 byte-order mark: save the file without one",
        "lines.dat: line 1 is UTF-8, not code page 437: convert the file with " +
            testing::expected_from_utf8("lines.dat")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    fake.clock.times = {{12, 0, 0, 0}, {12, 0, 0, 0}};  // line 462 of 1,000 or more
    fake.files.contents["LINEPIK.CFG"] = c.config;
    fake.files.contents["lines.dat"] = c.data;
    EXPECT_EQ(RunResult::succeeded, run(fake.platform()));
    EXPECT_EQ(join(join(join({"[colour 7]", "[pause 1]"}, ansi_finished), {"[pause 2]"}),
                   join(mono_finished, {"[pause 3]"})),
              fake.console.after_banner());
    EXPECT_EQ(Names{}, fake.diagnostics.lines);
    EXPECT_EQ(c.warnings, fake.diagnostics.warnings);
    // Only the start is compared, because the case with an LF inside value 5 has "first" followed
    // by more text. It also shows that the configuration saved as UTF-16 is still read as meant.
    EXPECT_TRUE(fake.files.contents["s.txt"].starts_with("first"));
  }
}

// Of the title and of the drawn line alike, each trimmed first.
TEST(Run, ATextLongerThanTheScreenIsWarnedOf) {
  // 78 is the longest text that fits, 79 the first that does not, and 300 is far beyond.
  for (const std::size_t length : {78u, 79u, 300u}) {
    SCOPED_TRACE(length);
    const std::string text(length, 'x');
    const std::string said = " is " + std::to_string(length) +
                             " bytes long, more than 78: it is not centred and the display wraps it";
    FakePlatform fake;
    fake.files.contents["LINEPIK.CFG"] = config("", "s.txt");
    // Four spaces are added, so the shortest line has 82 bytes in the file: measured before
    // trimming, it would be warned of.
    fake.files.contents["lines.dat"] = "  " + text + "  \r\n";
    EXPECT_EQ(RunResult::succeeded, run(fake.platform()));
    // The text starts right after the line end at each length: 78 bytes leave nothing to centre
    // in, and longer texts get no padding.
    EXPECT_NE(std::string::npos, fake.files.contents["s.txt"].find("\r\n" + text + "\r\n"));
    EXPECT_EQ(length <= 78 ? Names{} : Names{"lines.dat: line 1" + said}, fake.diagnostics.warnings);

    // "  " joins the halves: a title of `length` bytes, spaces around it.
    FakePlatform titled;
    // The left half gives 40 bytes, the joining spaces 2 and the right half the rest from byte 42
    // on: 40 + 2 + 36 = 78 for the shortest. The quotes keep the outer spaces in the values, so
    // that the trimming of the title is tested too.
    titled.files.contents["LINEPIK.CFG"] =
        crlf_lines({"\"  " + text.substr(0, 40) + "\"", "lines.dat", "", "s.txt", "first",
                    "\"" + text.substr(42) + "  \"", "red", "red"});
    titled.files.contents["lines.dat"] = "A line\r\n";
    EXPECT_EQ(RunResult::succeeded, run(titled.platform()));
    const std::string title = text.substr(0, 40) + "  " + text.substr(42);
    EXPECT_NE(std::string::npos, titled.files.contents["s.txt"].find("\r\n" + title + "\r\n"));
    // The same limit as for the line, but the warning names LINEPIK.CFG, where the title has to be
    // shortened.
    EXPECT_EQ(length <= 78 ? Names{} : Names{"LINEPIK.CFG: the title (values 1 and 6)" + said},
              titled.diagnostics.warnings);
  }
}

TEST(Run, ChoosesTheDrawnLineAndCentresIt) {
  FakePlatform fake;
  fake.clock.times = {{12, 0, 0, 0}, {12, 0, 0, 0}};  // the draw gives line 462
  std::string data;
  for (int n = 1; n <= 1000; ++n) data += "line " + std::to_string(n) + "\r\n";
  fake.files.contents["lines.dat"] = data;
  fake.files.contents["LINEPIK.CFG"] = config("", "s.txt");
  run(fake.platform());
  EXPECT_NE(std::string::npos, fake.files.contents["s.txt"].find("\r\n" + std::string(35, ' ') + "line 462\r\n"));
}

TEST(Run, SameFileForBothScreensEndsAsTheMonoScreen) {
  FakePlatform fake;
  // Allowed, since only the files the run read are kept from being overwritten; a screen may take
  // the place of the other screen.
  fake.files.contents["LINEPIK.CFG"] = config("same", "same");
  fake.files.contents["lines.dat"] = "A line\r\n";
  EXPECT_EQ(RunResult::succeeded, run(fake.platform()));
  EXPECT_TRUE(fake.files.contents["same"].starts_with("first\r\n"));
  // No escape byte is left, so the MONO screen replaced the ANSI one whole and was not added to
  // it.
  EXPECT_EQ(fake.files.contents["same"].find('\x1b'), std::string::npos);
}

// A screen that leads to what the run read, by its name or by another
// name of the same file, is refused before anything is written there: its
// stage fails with the data-file message, and the input stays as it was.
// A screen before it is written; none after it.
TEST(Run, AScreenOverWhatTheRunReadIsRefused) {
  const std::string data = "A line\r\n";
  const std::string cfg_cause =
      " leads to LINEPIK.CFG, which holds the values: a screen written there would replace it, and every later run "
      "would fail; name another file for the screen";
  const std::string data_cause =
      " leads to the same file as value 2 (data file) lines.dat: a screen written there would replace it, and every "
      "later run would fail; name another file for the screen";
  const struct {
    const char* what;
    std::string ansi;
    std::string mono;
    // Other names of a file, each with the name it leads to. The refusal has to go by the file's
    // identity, as these names differ from the input's.
    std::map<std::string, std::string> same_file;
    std::string cause;
    // True only where the MONO name is at fault: each name is checked just before its own screen
    // is written, so the ANSI screen is already finished by then.
    bool ansi_written;
  } cases[] = {
      {"the ANSI screen named LINEPIK.CFG", "LINEPIK.CFG", "s.txt", {}, "value 3 (ANSI screen file) LINEPIK.CFG" + cfg_cause,
       false},
      {"the ANSI screen named as the data file", "lines.dat", "s.txt", {}, "value 3 (ANSI screen file) lines.dat" + data_cause,
       false},
      {"the MONO screen a link to the data file", "s.ans", "link.txt", {{"link.txt", "lines.dat"}},
       "value 4 (MONO screen file) link.txt" + data_cause, true},
      {"the ANSI screen another name of LINEPIK.CFG", "linepik.cfg", "", {{"linepik.cfg", "LINEPIK.CFG"}},
       "value 3 (ANSI screen file) linepik.cfg" + cfg_cause, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    // Kept for comparing the file byte for byte after the run.
    const std::string cfg = config(c.ansi, c.mono);
    fake.files.contents = {{"LINEPIK.CFG", cfg}, {"lines.dat", data}};
    for (const auto& [name, file] : c.same_file) fake.files.same_file[name] = file;
    EXPECT_EQ(RunResult::failed, run(fake.platform()));
    EXPECT_EQ(Names{c.cause}, fake.diagnostics.lines);
    // The first pause comes before the check of the ANSI name, so it is expected even when nothing
    // is written.
    const Events before = c.ansi_written ? join(join({"[colour 7]", "[pause 1]"}, ansi_finished), {"[pause 2]"})
                                         : Events{"[colour 7]", "[pause 1]"};
    EXPECT_EQ(join(before, data_unreadable), fake.console.after_banner());
    EXPECT_EQ(cfg, fake.files.contents["LINEPIK.CFG"]);
    EXPECT_EQ(data, fake.files.contents["lines.dat"]);
    EXPECT_EQ(c.ansi_written, fake.files.contents.count("s.ans") == 1);
  }
}

TEST(Run, AFailedScreenLeavesTheOldScreensAndStopsTheRun) {
  {
    SCOPED_TRACE("ANSI screen fails: no MONO screen, message in white");
    FakePlatform fake;
    fake.files.contents["LINEPIK.CFG"] = config("s.ans", "s.txt");
    fake.files.contents["lines.dat"] = "A line\r\n";
    fake.files.contents["s.txt"] = "old";
    // The write fails part of the way through, so there is something half written that must not
    // remain.
    fake.files.write_limit["s.ans"] = 30;
    EXPECT_EQ(RunResult::failed, run(fake.platform()));
    // report_failure sets no colour of its own. The last one set is 7, so the message is white
    // here, while after a finished ANSI screen it follows colour 6.
    EXPECT_EQ(join({"[colour 7]", "[pause 1]"}, data_unreadable), fake.console.after_banner());
    EXPECT_EQ((Names{"cannot write ANSI screen file s.ans: No space left on device"}), fake.diagnostics.lines);
    EXPECT_FALSE(fake.files.contents.count("s.ans"));
    // The run stops at the first failure and never reaches the MONO stage.
    EXPECT_EQ("old", fake.files.contents["s.txt"]);
    EXPECT_EQ(0, fake.files.open_now);
  }
  {
    SCOPED_TRACE("MONO screen fails after the ANSI one: message in brown");
    FakePlatform fake;
    fake.files.contents["LINEPIK.CFG"] = config("s.ans", "s.txt");
    fake.files.contents["lines.dat"] = "A line\r\n";
    fake.files.refuse_open.insert("s.txt");
    EXPECT_EQ(RunResult::failed, run(fake.platform()));
    EXPECT_EQ(join(join({"[colour 7]", "[pause 1]"}, ansi_finished), join({"[pause 2]"}, data_unreadable)),
              fake.console.after_banner());
    // 23 line feeds: the ANSI screen is complete although the run failed after it.
    EXPECT_EQ(23u, static_cast<std::size_t>(std::count(fake.files.contents["s.ans"].begin(),
                                                       fake.files.contents["s.ans"].end(), '\n')));
    EXPECT_EQ((Names{"cannot create MONO screen file s.txt: Permission denied"}), fake.diagnostics.lines);
  }
  {
    SCOPED_TRACE("MONO screen cannot be put in place: the old one stays");
    FakePlatform fake;
    fake.files.contents["LINEPIK.CFG"] = config("s.ans", "s.txt");
    fake.files.contents["lines.dat"] = "A line\r\n";
    fake.files.contents["s.txt"] = "old";
    fake.files.refuse_commit.insert("s.txt");
    EXPECT_EQ(RunResult::failed, run(fake.platform()));
    EXPECT_EQ(join(join({"[colour 7]", "[pause 1]"}, ansi_finished), join({"[pause 2]"}, data_unreadable)),
              fake.console.after_banner());
    EXPECT_EQ("old", fake.files.contents["s.txt"]);
    EXPECT_EQ(0, fake.files.open_now);
    EXPECT_EQ((Names{"cannot save MONO screen file s.txt: refused by the fake"}), fake.diagnostics.lines);
  }
}

// A screen that fails at any point, created, written or put in place,
// leaves the old one exactly as it was and shows the data-file message in
// the colour in force; the cause names the screen.
TEST(Run, AScreenFailingAtEachPointKeepsTheOldOne) {
  struct Case {
    const char* what;
    // Takes the screen's name, so that the same fault can be set for either file.
    std::function<void(FakeFiles&, const std::string&)> fail;
    // KIND and NAME stand for the screen's kind and file, filled in below. Each cause must hold
    // both words: replace throws when find has found nothing.
    const char* cause;
  } const cases[] = {
      {"refused at creation", [](FakeFiles& f, const std::string& n) { f.refuse_open.insert(n); },
       "cannot create KIND screen file NAME: Permission denied"},
      {"no byte written", [](FakeFiles& f, const std::string& n) { f.write_limit[n] = 0; },
       "cannot write KIND screen file NAME: No space left on device"},
      {"cut in line 11", [](FakeFiles& f, const std::string& n) { f.write_limit[n] = 30; },
       "cannot write KIND screen file NAME: No space left on device"},
      {"cut in the last line", [](FakeFiles& f, const std::string& n) { f.write_limit[n] = 180; },
       "cannot write KIND screen file NAME: No space left on device"},
      {"not put in place", [](FakeFiles& f, const std::string& n) { f.refuse_commit.insert(n); },
       "cannot save KIND screen file NAME: refused by the fake"},
  };
  for (const auto& c : cases) {
    // Five faults on two screens give ten runs, each with a new fake, so no fault carries over.
    for (const std::string name : {"s.ans", "s.txt"}) {
      SCOPED_TRACE(std::string(c.what) + ", " + name);
      FakePlatform fake;
      fake.files.contents["LINEPIK.CFG"] = config("s.ans", "s.txt");
      fake.files.contents["lines.dat"] = "A line\r\n";
      fake.files.contents["s.ans"] = "old ansi";
      fake.files.contents["s.txt"] = "old mono";
      c.fail(fake.files, name);
      EXPECT_EQ(RunResult::failed, run(fake.platform()));
      const bool ansi = name == "s.ans";
      // A failing MONO screen comes after the finished ANSI one and the pause between them.
      const Events before = ansi ? Events{"[colour 7]", "[pause 1]"}
                                 : join(join({"[colour 7]", "[pause 1]"}, ansi_finished), {"[pause 2]"});
      EXPECT_EQ(join(before, data_unreadable), fake.console.after_banner());
      EXPECT_EQ(ansi ? "old ansi" : "old mono", fake.files.contents[name]);
      // Checked for the ANSI fault only: when the MONO screen fails, the ANSI one has rightly been
      // replaced.
      if (ansi) {
        EXPECT_EQ("old mono", fake.files.contents["s.txt"]);
      }
      std::string cause = c.cause;
      cause.replace(cause.find("NAME"), 4, name);
      cause.replace(cause.find("KIND"), 4, ansi ? "ANSI" : "MONO");
      EXPECT_EQ(Names{cause}, fake.diagnostics.lines);
      EXPECT_EQ(0, fake.files.open_now);
    }
  }
}

TEST(Run, ADataFileChangedDuringTheDrawShowsNoCutLine) {
  FakePlatform fake;
  fake.files.contents["LINEPIK.CFG"] = config("s.ans", "s.txt");
  fake.files.contents["lines.dat"] = "The only line\r\n";
  // The clock is read between counting the lines and reading the drawn one, so the file changes
  // exactly in that gap. The line shrinks from 13 bytes and its line end to 11 bytes with none;
  // read without a check, "The only li" would be shown as the whole line.
  fake.clock.on_read = [&] { fake.files.rewrite("lines.dat", "The only li"); };
  EXPECT_EQ(RunResult::failed, run(fake.platform()));
  // No one-second pause: the change is noticed while the line is read, before the screen stages
  // begin.
  EXPECT_EQ(join({"[colour 7]"}, data_unreadable), fake.console.after_banner());
  EXPECT_EQ((Names{"lines.dat changed while it was read"}), fake.diagnostics.lines);
  EXPECT_FALSE(fake.files.contents.count("s.ans"));
  EXPECT_FALSE(fake.files.contents.count("s.txt"));
}

}  // namespace
}  // namespace linepik
