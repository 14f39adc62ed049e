/*
 * Feeds read_settings the bytes of a made-up LINEPIK.CFG through a fake file layer and checks what
 * it leaves behind: values, warnings, the wording and kind of a failure, and the line and comma
 * noted for a value. One helper hands over the settings only when reading succeeded, so tests of
 * failures go by the cause and kind. The other ignores the failure and hands over whatever was
 * filled before it. The comma tests build on that second helper, because comma_shift_before works
 * on the noted sources and not on the text. The last test needs no file and checks the rule that
 * one screen file must be named.
 */
#include "config/read_settings.h"

#include <gtest/gtest.h>

#include "common/failure.h"
#include "support/expected_advice.h"
#include "support/fake_platform.h"

namespace linepik {
namespace {

using namespace std::string_literals;
using linepik::testing::as_utf16le;

// Used for the warning of a successful reading and for the cause of a failed one, which must both
// end in the same command.
const std::string lf_advice = linepik::testing::expected_to_crlf("LINEPIK.CFG");
// Stops just before the conversion command, because that differs with the encoding found; each
// expectation appends its own.
const std::string utf16_said =
    "LINEPIK.CFG: the file is saved as UTF-16 (\"Unicode\"), two bytes a character, not code page 437: a run drops "
    "its NULs and reads the rest as code page 437, the mark at its start too; convert it with ";

// What one reading left behind. When read_settings threw, settings is empty and cause and kind are
// filled; otherwise cause stays empty and kind stays other.
struct SettingsRun {
  std::optional<Settings> settings;
  bool first_field_read = false;
  Names opened;
  // Files the fake still counts as open after the reading; 0 means that each was closed.
  int open_after = 0;
  std::string cause;
  CauseKind kind = CauseKind::other;
  Warnings warnings;
};

// No bytes means that the fake has no such file, so the opening itself fails; an empty string is a
// file that opens and holds nothing.
SettingsRun read_settings_from(const std::optional<std::string>& bytes) {
  FakeFiles fake;
  if (bytes) fake.contents[Text(config_file_name)] = *bytes;
  SettingsRun result;
  try {
    ConfigValues values;
    read_settings(fake, [&] { result.first_field_read = true; }, result.warnings, values);
    // Reached only when nothing was thrown, so values read before a failure do not show up in
    // settings.
    result.settings = values.settings;
  } catch (const StageError& error) {
    result.cause = error.what();
    result.kind = error.kind;
  }
  // Taken after the try block, so that a failed reading is recorded too.
  result.opened = fake.opened;
  result.open_after = fake.open_now;
  return result;
}

// The ninth line shows that reading stops after eight values, and " first " that the spaces around
// an unquoted value are dropped.
TEST(ReadSettings, FillsTheEightFieldsInFileOrderAndCloses) {
  const auto result = read_settings_from(
      crlf_lines({"Left", "data.dat", "a.ans", "m.txt", " first ", "Right", "b.red", "blue", "never read"}));
  ASSERT_TRUE(result.settings);
  const Settings& s = *result.settings;
  EXPECT_EQ((std::vector<std::string>{s.title_left, s.data_file, s.ansi_file, s.mono_file, s.mono_first_line,
                                      s.title_right, s.title_colour, s.line_colour}),
            (std::vector<std::string>{"Left", "data.dat", "a.ans", "m.txt", "first", "Right", "b.red", "blue"}));
  EXPECT_EQ(result.opened, Names{"LINEPIK.CFG"});
  EXPECT_EQ(0, result.open_after);
  EXPECT_EQ(Warnings{}, result.warnings);
}

// The stray LFs come after the eighth value's line end, so no warning may follow. In the second
// file the LF joins two lines into value 3, which leaves one value too few; the ",x" at the end
// supplies the eighth, so that the reading succeeds and only warns.
TEST(ReadSettings, LoneLineFeedsLeaveAWarning) {
  const auto result = read_settings_from(
      crlf_lines({"Left", "data.dat", "a.ans", "m.txt", "first", "Right", "b.red", "blue"}) + "x\ny\n");
  ASSERT_TRUE(result.settings);
  EXPECT_EQ(Warnings{}, result.warnings) << "an LF past the eighth value is never read";

  const auto joined = read_settings_from("Left\r\ndata.dat\r\na.ans\nm.txt\r\nfirst\r\nRight\r\nb.red\r\nblue\r\n,x");
  ASSERT_TRUE(joined.settings);
  EXPECT_EQ("a.ansm.txt", joined.settings->ansi_file);
  EXPECT_EQ((Warnings{"LINEPIK.CFG: lines end in LF alone, which ends no line; convert it with " + lf_advice}),
            joined.warnings);
}

// Saved as UTF-16, the file is said to be, with its conversion, and its
// LFs, which that conversion takes care of, are not advised on.
TEST(ReadSettings, AFileSavedAsUtf16IsSaidToBeWithoutAdviceOnItsLineFeeds) {
  const std::string values = "Left\r\ndata.dat\r\na.ans\nm.txt\r\nfirst\r\nRight\r\nb.red\r\nblue\r\n";
  const auto marked = read_settings_from(as_utf16le(values, true));
  ASSERT_TRUE(marked.settings);
  EXPECT_EQ("\xFF\xFELeft", marked.settings->title_left) << "the mark is read as the run reads it";
  EXPECT_EQ("a.ansm.txt", marked.settings->ansi_file);
  EXPECT_EQ(Warnings{utf16_said + linepik::testing::expected_from_utf16("LINEPIK.CFG", "UTF-16")}, marked.warnings);

  // Every line end here is a lone LF, so the digits run together into one value and the reading
  // fails. The cause must then speak of UTF-16 and not of the LFs.
  const auto unmarked = read_settings_from(as_utf16le("1\n2\n3\n4\n5\n6\n7\n8\n", false));
  EXPECT_FALSE(unmarked.settings);
  // The cause has already named the file, so the expected text drops the leading "LINEPIK.CFG: ".
  // Without a mark the encoding is given as UTF-16LE, with one as UTF-16.
  EXPECT_EQ("LINEPIK.CFG ends after 1 of its 8 values: " + utf16_said.substr(std::string("LINEPIK.CFG: ").size()) +
                linepik::testing::expected_from_utf16("LINEPIK.CFG", "UTF-16LE"),
            unmarked.cause);
  EXPECT_EQ(CauseKind::values_missing, unmarked.kind);
}

// "Left, more" gives values 1 and 2, so data.dat becomes value 3 and each later line moves down by
// one: b.red, meant as value 7, is read as value 8, and blue is not read.
TEST(ReadSettings, ACommaShiftsEveryLaterField) {
  const auto result = read_settings_from(crlf_lines({"Left, more", "data.dat", "a.ans", "m.txt", "", "Right",
                                                     "b.red", "blue"}));
  ASSERT_TRUE(result.settings);
  EXPECT_EQ("more", result.settings->data_file);
  EXPECT_EQ("b.red", result.settings->line_colour);
}

// The callback must have run exactly when value 1 was read whole: "a" with its line end sets the
// flag though the file then ends, while a first value that is too long does not.
TEST(ReadSettings, FailuresBeforeAndAfterTheFirstField) {
  struct Case {
    const char* what;
    std::optional<std::string> bytes;
    bool first_field_read;
    std::string cause;
    CauseKind kind;  // what the checker's advice goes by
  };
  const CauseKind missing = CauseKind::values_missing;
  const CauseKind too_long = CauseKind::value_too_long;
  // Values of 32768 bytes are one over the limit of 32767. The Ctrl-Z literal is split in two
  // because a hex escape takes every hex digit after it, and would take the "a" as well.
  const Case cases[] = {
      {"missing", std::nullopt, false, "cannot open LINEPIK.CFG: No such file or directory", CauseKind::other},
      {"empty", "", false, "LINEPIK.CFG holds no value", missing},
      {"only spaces", "     ", false, "LINEPIK.CFG holds no value", missing},
      {"Ctrl-Z first", "\x1a" "a\r\n", false, "LINEPIK.CFG holds no value", missing},
      {"first field too long", std::string(32768, 'x') + "\r\n", false,
       "LINEPIK.CFG value 1 (title left) is longer than 32767 bytes", too_long},
      {"one field", "a\r\n", true, "LINEPIK.CFG ends after 1 of its 8 values", missing},
      {"three empty lines", "\r\n\r\n\r\n", true, "LINEPIK.CFG ends after 3 of its 8 values", missing},
      {"seven fields", crlf_lines({"1", "2", "3", "4", "5", "6", "7"}), true,
       "LINEPIK.CFG ends after 7 of its 8 values", missing},
      {"LF line ends", "1\n2\n3\n4\n5\n6\n7\n8\n", true,
       "LINEPIK.CFG ends after 1 of its 8 values: lines end in LF alone, which ends no line; convert it with " + lf_advice,
       missing},
      {"later field too long", "a\r\n" + std::string(32768, 'x') + "\r\n", true,
       "LINEPIK.CFG value 2 (data file) is longer than 32767 bytes", too_long},
      {"colour value too long", crlf_lines({"1", "2", "3", "4", "5", "6", "\"" + std::string(32768, 'x')}), true,
       "LINEPIK.CFG value 7 (title colour) is longer than 32767 bytes", too_long},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto result = read_settings_from(c.bytes);
    EXPECT_FALSE(result.settings);
    EXPECT_EQ(c.first_field_read, result.first_field_read);
    EXPECT_EQ(c.cause, result.cause);
    EXPECT_EQ(c.kind, result.kind);
  }
}

// Drops the failure on purpose: read_settings fills values as it goes, so what it read before
// throwing is still there to look at.
ConfigValues values_of(const std::string& bytes) {
  FakeFiles fake;
  fake.contents[Text(config_file_name)] = bytes;
  ConfigValues values;
  Warnings warnings;
  try {
    read_settings(fake, [] {}, warnings, values);
  } catch (const StageError&) {
  }
  return values;
}

TEST(ReadSettings, EachValueKeepsItsLineAlsoWhenReadingFails) {
  const ConfigValues values = values_of("one\r\n\"two\r\n2\"\r\nthree\r\n\r\nfive, 5\r\n");
  EXPECT_EQ(6u, values.values_read);
  EXPECT_EQ("two\r\n2", values.settings.data_file);
  const std::size_t lines[] = {1, 2, 4, 5, 6, 6};
  for (std::size_t k = 0; k < std::size(lines); ++k) EXPECT_EQ(lines[k], values.sources[k].line) << "value " << k + 1;
  EXPECT_TRUE(values.sources[4].ended_at_comma);
  EXPECT_EQ(6u, values.last_line);
}

TEST(CommaShift, OnlyAnUnquotedCommaInAValueALineLayout) {
  const struct {
    const char* what;
    std::string bytes;
    std::size_t shifted_by;  // of value 8
  } cases[] = {
      {"none", crlf_lines({"1", "2", "3", "4", "5", "6", "7", "8"}), 0},
      {"value 5", crlf_lines({"1", "2", "3", "4", "5, more", "6", "7", "8"}), 5},
      {"the first of two", crlf_lines({"1", "2, a", "3", "4", "5, b", "6"}), 2},
      {"quoted, the comma stays in the value", crlf_lines({"1", "2", "3", "4", "\"5, more\"", "6", "7", "8"}), 0},
      {"all on one line", "1,2,3,4,5,6,7,8\r\n", 0},
      {"in the last value read, nothing moved", crlf_lines({"1", "2", "3", "4", "5", "6", "7", "8, 9"}), 0},
      {"a comma at the end of a line", crlf_lines({"1", "2,", "3", "4", "5", "6", "7"}), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.shifted_by, comma_shift_before(values_of(c.bytes), 8));
  }
  EXPECT_EQ(0u, comma_shift_before(values_of(crlf_lines({"1", "2", "3", "4", "5, more", "6", "7", "8"})), 5))
      << "a value is not moved by its own comma";
  EXPECT_EQ("; the comma in value 5 (MONO first line) on line 5 moved the later values down: quote that value to "
            "keep the comma",
            comma_shift_note(values_of(crlf_lines({"1", "2", "3", "4", "5, more", "6", "7", "8"})), 7));
}

TEST(CheckScreenFiles, OneNameIsEnough) {
  Settings settings;
  try {
    check_screen_files(settings);
    // Without this, a call that throws nothing would let the test pass.
    ADD_FAILURE() << "no failure";
  } catch (const StageError& error) {
    EXPECT_STREQ("no screen file is named: value 3 (ANSI screen file) and value 4 (MONO screen file) are both empty",
                 error.what());
  }
  settings.ansi_file = "a";
  EXPECT_NO_THROW(check_screen_files(settings));
  // Emptied again, so that the MONO name alone has to satisfy the check.
  settings.ansi_file.clear();
  settings.mono_file = "m";
  EXPECT_NO_THROW(check_screen_files(settings));
}

}  // namespace
}  // namespace linepik
