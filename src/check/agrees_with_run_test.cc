// A run and the checker warn of the same mistake in the same words: a run
// says them of the file ("FILE: words"), the checker on its file's line.

#include <gtest/gtest.h>

#include <algorithm>

#include "check/check_files.h"
#include "run/run.h"
#include "support/expected_advice.h"
#include "support/fake_platform.h"

namespace linepik {
namespace {

// Eight values in file order, one a line: a title, a data file, two screen files, a MONO first
// line, the rest of the title and two colours. It raises no warning of its own, so a case that
// uses it unchanged puts its mistake in the data file.
std::string usual_config() { return crlf_lines({"Title", "L.DAT", "S.ANS", "S.TXT", "first", "R", "red", "red"}); }

// Each line ends in CR LF, so the count is also the number of lines by the line rule:
// numbered(1001) is one line past the 1,000 that can be drawn.
std::string numbered(int count) {
  std::string lines;
  for (int n = 1; n <= count; ++n) lines += "Line " + std::to_string(n) + "\r\n";
  return lines;
}

// Each case gives the same two files to a run and to the checker and looks for one expected
// sentence in both. The sentences are written out here, so a change made to both sides at once
// still fails the test.
TEST(RunAndChecker, GiveTheSameWordsForEachWarning) {
  const std::string usual = usual_config();
  // Stops before the command, because the command differs by file and by encoding; each UTF-16
  // case adds its own.
  const std::string utf16_said =
      "the file is saved as UTF-16 (\"Unicode\"), two bytes a character, not code page 437: a run drops its NULs "
      "and reads the rest as code page 437, the mark at its start too; convert it with ";
  // One byte over the 78 that fit. As a data line it is reported as 79 bytes; as value 1 it gives
  // a title of 82, from its 79, the one byte of value 6 and two more from joining them.
  const std::string wide(79, 'w');
  const struct {
    const char* what;
    std::string config;
    std::string data;  // one line, or the line drawn is not the one warned of
    const char* file;
    // The sentence without a file name: a run puts "FILE: " before it, while the checker keeps the
    // file in a field of its own.
    std::string words;
  } cases[] = {
      {"LF line ends in LINEPIK.CFG", "Title\r\nL.DAT\r\nS.ANS\r\nS.TXT\r\nfirst\nmore\r\nR\r\nred\r\nred\r\n",
       "one\r\n", "LINEPIK.CFG", "lines end in LF alone, which ends no line; convert it with " + testing::expected_to_crlf("LINEPIK.CFG")},
      {"a byte-order mark before LINEPIK.CFG", "\xEF\xBB\xBF" + usual, "one\r\n", "LINEPIK.CFG",
       "the title (values 1 and 6) begins with a UTF-8 byte-order mark: save the file without one"},
      {"a title over 78 bytes", crlf_lines({wide, "L.DAT", "S.ANS", "S.TXT", "first", "R", "red", "red"}), "one\r\n",
       "LINEPIK.CFG",
       "the title (values 1 and 6) is 82 bytes long, more than 78: it is not centred and the display wraps it"},
      {"a UTF-8 title", crlf_lines({"Caf\xC3\xA9", "L.DAT", "S.ANS", "S.TXT", "first", "R", "red", "red"}), "one\r\n",
       "LINEPIK.CFG",
       "the title (values 1 and 6) is UTF-8, not code page 437: convert the file with " +
           testing::expected_from_utf8("LINEPIK.CFG")},
      {"a title quoted over two lines", crlf_lines({"\"Tit\r\nle\"", "L.DAT", "S.ANS", "S.TXT", "first", "R", "red", "red"}),
       "one\r\n", "LINEPIK.CFG",
       "the title (values 1 and 6) holds a CR, which breaks it over two lines of the screen and moves the lines "
       "below down: keep it on one line"},
      {"a MONO first line quoted over two lines",
       crlf_lines({"Title", "L.DAT", "S.ANS", "S.TXT", "\"first\r\nsecond\"", "R", "red", "red"}), "one\r\n",
       "LINEPIK.CFG",
       "value 5 (MONO first line) holds a CR, which breaks it over two lines of the screen and moves the lines "
       "below down: keep it on one line"},
      {"an LF in the MONO first line", "Title\r\nL.DAT\r\nS.ANS\r\nS.TXT\r\n\"fir\nst\"\r\nR\r\nred\r\nred\r\n",
       "one\r\n", "LINEPIK.CFG",
       "value 5 (MONO first line) holds an LF, which breaks it over two lines of the screen and moves the lines "
       "below down: keep it on one line"},
      {"LF line ends in the data file", usual, "one\ntwo\n", "L.DAT",
       "the file is one line: its lines end in LF alone, which ends no line; convert it with " +
           testing::expected_to_crlf("L.DAT")},
      {"a stray LF in a line", usual, "one\r\ntw\no\r\n", "L.DAT",
       "some lines hold an LF that ends no line; convert the file with " + testing::expected_to_crlf("L.DAT")},
      {"lines past 1,000", usual, numbered(1001), "L.DAT",
       "the file holds 1001 lines; lines after line 1000 can never be drawn"},
      {"a byte-order mark before the data file", usual, "\xEF\xBB\xBFone\r\n", "L.DAT",
       "line 1 begins with a UTF-8 byte-order mark: save the file without one"},
      {"a line over 78 bytes", usual, wide + "\r\n", "L.DAT",
       "line 1 is 79 bytes long, more than 78: it is not centred and the display wraps it"},
      {"LINEPIK.CFG saved as UTF-16", testing::as_utf16le(usual, true), "one\r\n", "LINEPIK.CFG",
       utf16_said + testing::expected_from_utf16("LINEPIK.CFG", "UTF-16")},
      {"the data file saved as UTF-16, its lines ended by LF alone", usual, testing::as_utf16le("one\ntwo\n", false),
       "L.DAT", utf16_said + testing::expected_from_utf16("L.DAT", "UTF-16LE")},
      {"a UTF-8 line", usual, "Caf\xC3\xA9\r\n", "L.DAT",
       "line 1 is UTF-8, not code page 437: convert the file with " + testing::expected_from_utf8("L.DAT")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new platform for each case, so no warning of an earlier case can satisfy a later one.
    FakePlatform fake;
    fake.files.contents = {{"LINEPIK.CFG", c.config}, {"L.DAT", c.data}};
    // These mistakes spoil what is shown but do not stop a run. The assertion leaves the whole
    // test on failure, so later cases are then not tried.
    ASSERT_EQ(RunResult::succeeded, run(fake.platform()));
    const Names& said = fake.diagnostics.warnings;
    // Searches the list instead of comparing all of it, since one mistake may bring further
    // warnings with it.
    EXPECT_NE(said.end(), std::find(said.begin(), said.end(), c.file + std::string(": ") + c.words))
        << ::testing::PrintToString(said);

    // The checker gets its own copy of the two files, so nothing the run did to its files can
    // change what is checked.
    FakeFiles files;
    files.contents = {{"LINEPIK.CFG", c.config}, {"L.DAT", c.data}};
    // The checker on the system the run is built for.
    const CheckResult checked = check_files(files, built_for_conversion_advice());
    // The run above succeeded on these files, so the checker may warn of them but must find no
    // error.
    EXPECT_EQ(0u, checked.count(Severity::error));
    // Severity, file and words must agree; the line and the kind of the finding are not compared
    // here.
    const auto found = std::find_if(checked.findings.begin(), checked.findings.end(), [&](const Finding& f) {
      return f.severity == Severity::warning && f.file == c.file && f.text == c.words;
    });
    // On a failure this lists what the checker did find; the lambda is called only then.
    EXPECT_NE(checked.findings.end(), found) << [&] {
      std::string all;
      for (const Finding& f : checked.findings) all += f.file + ": " + f.text + "\n";
      return all;
    }();
  }
}

// Value 5 shows on the MONO screen alone: without one, a line break in it
// is no mistake, and neither a run nor the checker warns of it.
TEST(RunAndChecker, WarnOfValueFiveOnlyWithAMonoScreen) {
  // Value 4 is empty here, which leaves the ANSI screen alone. Value 5 is the same broken text
  // that draws a warning in the cases above, where S.TXT is named.
  FakePlatform fake;
  fake.files.contents = {{"LINEPIK.CFG", crlf_lines({"Title", "L.DAT", "S.ANS", "", "\"first\r\nsecond\"", "R",
                                                     "red", "red"})},
                         {"L.DAT", "one\r\n"}};
  ASSERT_EQ(RunResult::succeeded, run(fake.platform()));
  EXPECT_EQ(Names{}, fake.diagnostics.warnings);
  FakeFiles files;
  files.contents = {{"LINEPIK.CFG", fake.files.contents["LINEPIK.CFG"]}, {"L.DAT", "one\r\n"}};
  // Stricter than the search above: no finding of any kind or severity may appear.
  EXPECT_TRUE(check_files(files, posix_conversion_advice(".")).findings.empty());
}

// A colour name a run refuses: the run's cause and the checker's error
// say the same after the value's name, the advice included.
TEST(RunAndChecker, GiveTheSameWordsForAColourName) {
  const struct {
    const char* what;
    std::vector<std::string> values;
    std::size_t line;  // of value 7
    std::string words;
  } cases[] = {
      {"a name mistyped", {"Title", "L.DAT", "S.ANS", "S.TXT", "first", "R", "rod", "red"}, 7,
       "\"rod\" is no colour name (did you mean \"red\"?)"},
      {"no name near", {"Title", "L.DAT", "S.ANS", "S.TXT", "first", "R", "mauve", "red"}, 7,
       "\"mauve\" is no colour name; the names are in the manual page"},
      {"a value moved down, near a name by chance", {"Title", "L.DAT", "S.ANS", "S.TXT", "a, b", "rod", "red", "red"}, 6,
       "\"rod\" is no colour name; the comma in value 5 (MONO first line) on line 5 moved the later values down: "
       "quote that value to keep the comma"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    fake.files.contents = {{"LINEPIK.CFG", crlf_lines(c.values)}, {"L.DAT", "one\r\n"}};
    ASSERT_EQ(RunResult::failed, run(fake.platform()));
    // Compares the whole list, so the refused colour must be the only thing the run says.
    EXPECT_EQ(Names{"LINEPIK.CFG value 7 (title colour) on line " + std::to_string(c.line) + ": " + c.words},
              fake.diagnostics.lines);

    FakeFiles files;
    files.contents = fake.files.contents;
    const CheckResult checked = check_files(files, posix_conversion_advice("."));
    // One bad colour gives one finding and no others; the assertion also guards the indexing
    // below.
    ASSERT_EQ(1u, checked.findings.size());
    // A run writes the file and the line into its sentence. The checker keeps them in fields, so
    // its text starts at the value and the line is compared separately.
    EXPECT_EQ("value 7 (title colour): " + c.words, checked.findings[0].text);
    EXPECT_EQ(c.line, checked.findings[0].line);
  }
}

}  // namespace
}  // namespace linepik
