#include "config/read_settings.h"

#include <gtest/gtest.h>

#include "common/failure.h"
#include "support/fake_platform.h"
#include "config/read_field.h"

namespace linepik {
namespace {

using namespace std::string_literals;  // "a\0b"s keeps the NUL

// Every field the bytes give, read until the end of data or a failure.
std::vector<std::string> fields_until_failure(const std::string& bytes, std::size_t largest_read,
                                              bool* lone_lf_dropped = nullptr) {
  FakeFiles fake;
  fake.contents["f"] = bytes;
  fake.largest_read = largest_read;
  std::string error;
  const auto file = fake.open_for_reading("f", error);
  ByteReader reader = make_byte_reader(*file, "f", 512);
  std::vector<std::string> fields;
  bool dropped = false;
  try {
    while (const auto field = read_field(reader, dropped)) fields.push_back(*field);
  } catch (const StageError&) {
  }
  if (lone_lf_dropped) *lone_lf_dropped = dropped;
  return fields;
}

struct FieldCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> fields;
};

TEST(ReadField, FieldRule) {
  const FieldCase cases[] = {
      {"plain lines", "one\r\ntwo\r\n"s, {"one", "two"}},
      {"leading blanks and trailing spaces go", "  \t x y  \r\n"s, {"x y"}},
      {"trailing tab stays", "white\t\r\n"s, {"white\t"}},
      {"comma splits a line", "a, b\r\nc\r\n"s, {"a", "b", "c"}},
      {"quotes keep commas and spaces", "\" x, y \"\r\nz"s, {" x, y ", "z"}},
      {"text after the closing quote is the next field", "\"a\"b\r\n"s, {"a", "b"}},
      {"comma after the closing quote", "\"a\"  ,b\r\n"s, {"a", "b"}},
      {"spaces then line end after the quote", "\"a\"   \r\nb"s, {"a", "b"}},
      {"CR after the quote without LF", "\"a\"\rb"s, {"a", "b"}},
      {"unclosed quote takes line ends", "\"a\r\nb\r\n"s, {"a\r\nb\r\n"}},
      {"quote inside an unquoted value", "a\"b\r\n"s, {"a\"b"}},
      {"tab before a quote: the comma ends the field", "\t\"a,b\" c\r\nd"s, {"a", "b\" c", "d"}},
      {"tab before a quote: text after it is dropped", "\t\"ab\" c\r\nd"s, {"ab", "d"}},
      {"lone LF is dropped", "ab\ncd\r\n"s, {"abcd"}},
      {"LF-only file is one field", "a\nb\nc\n"s, {"abc"}},
      {"CR straight after LF is dropped too", "a\n\rb\r\nc"s, {"ab", "c"}},
      {"LF, NUL, CR: the CR ends the field", "a\n\0\rb"s, {"a", "b"}},
      {"CR alone ends a line", "a\rb\rc"s, {"a", "b", "c"}},
      {"CR CR gives an empty field", "a\r\rb"s, {"a", "", "b"}},
      {"NUL is dropped", "a\0b\r\n\"c\0d\"\r\n"s, {"ab", "cd"}},
      {"empty lines, spaces, tabs are empty values", "\r\n   \r\n\t\t\r\n"s, {"", "", ""}},
      {"Ctrl-Z ends the data", "a\r\n\x1a" "b\r\n"s, {"a"}},
      {"Ctrl-Z inside a quote", "\"a\x1a" "b\"\r\n"s, {"a"}},
      {"last line without line end", "a\r\nb"s, {"a", "b"}},
      {"spaces at the end give no field", "a\r\n   "s, {"a"}},
      {"empty data gives none", ""s, {}},
      {"case is kept", "B.White\r\n"s, {"B.White"}},
      {"high bytes are kept", "\x80\xff\r\n"s, {"\x80\xff"}},
  };
  for (const auto& c : cases) {
    for (const std::size_t largest_read : {std::size_t{1}, std::size_t{512}}) {
      SCOPED_TRACE(std::string(c.what) + ", reads of " + std::to_string(largest_read));
      EXPECT_EQ(c.fields, fields_until_failure(c.bytes, largest_read));
    }
  }
}

TEST(ReadField, ValueLengthLimit) {
  const std::string longest(32767, 'x');
  EXPECT_EQ((std::vector<std::string>{longest, "y"}), fields_until_failure(longest + "\r\ny", 512));
  EXPECT_EQ((std::vector<std::string>{longest}), fields_until_failure("\"" + longest + "\"", 512));
  EXPECT_EQ(std::vector<std::string>{}, fields_until_failure(longest + "x\r\ny", 512));
  EXPECT_EQ(std::vector<std::string>{}, fields_until_failure("\"" + longest + "x\"", 512));
  EXPECT_EQ(std::vector<std::string>{}, fields_until_failure(longest + std::string(70000, ' ') + "x", 512));
}

// Only the value counts against the limit: blanks around it, of any
// number, are read past and take no memory.
TEST(ReadField, BlanksAroundAValueHaveNoLimit) {
  const std::string longest(32767, 'x');
  const std::string spaces(70000, ' ');
  const std::string tabs(70000, '\t');
  const FieldCase cases[] = {
      {"70,000 spaces after", "v" + spaces + "\r\nw", {"v", "w"}},
      {"70,000 tabs before", tabs + "v\r\nw", {"v", "w"}},
      {"70,000 spaces before", spaces + "v\r\nw", {"v", "w"}},
      {"blanks on both sides of the longest value", tabs + spaces + longest + spaces + "\r\nw", {longest, "w"}},
      {"spaces inside the longest value are kept", "a" + std::string(32765, ' ') + "b" + spaces + ",w",
       {"a" + std::string(32765, ' ') + "b", "w"}},
      {"spaces after a closing quote", "\"q \"" + spaces + "\r\nw", {"q ", "w"}},
      {"text after a quote that follows tabs", tabs + "\"q\"" + std::string(70000, 'z') + "\r\nw", {"q", "w"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.fields, fields_until_failure(c.bytes, 4096));
  }
}

TEST(ReadField, LoneLineFeedsAreNoted) {
  const std::pair<std::string, bool> cases[] = {
      {"a\r\nb\r\n", false}, {"a\rb\r", false},   {"a\nb\n", true},
      {"a\r\n\nb", true},     {"\"a\nb\"\r\n", false},  // a quoted LF is part of the value
  };
  for (const auto& [bytes, dropped] : cases) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    bool lone_lf_dropped = false;
    fields_until_failure(bytes, 512, &lone_lf_dropped);
    EXPECT_EQ(dropped, lone_lf_dropped);
  }
}

struct SettingsRun {
  std::optional<Settings> settings;
  bool first_field_read = false;
  Names opened;
  int open_after = 0;
  std::string cause;
  Warnings warnings;
};

SettingsRun read_settings_from(const std::optional<std::string>& bytes) {
  FakeFiles fake;
  if (bytes) fake.contents[Text(config_file_name)] = *bytes;
  SettingsRun result;
  try {
    result.settings = read_settings(fake, [&] { result.first_field_read = true; }, result.warnings);
  } catch (const StageError& error) {
    result.cause = error.what();
  }
  result.opened = fake.opened;
  result.open_after = fake.open_now;
  return result;
}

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

TEST(ReadSettings, LoneLineFeedsLeaveAWarning) {
  const auto result = read_settings_from(
      crlf_lines({"Left", "data.dat", "a.ans", "m.txt", "first", "Right", "b.red", "blue"}) + "x\ny\n");
  ASSERT_TRUE(result.settings);
  EXPECT_EQ(Warnings{}, result.warnings) << "an LF past the eighth value is never read";

  const auto joined = read_settings_from("Left\r\ndata.dat\r\na.ans\nm.txt\r\nfirst\r\nRight\r\nb.red\r\nblue\r\n,x");
  ASSERT_TRUE(joined.settings);
  EXPECT_EQ("a.ansm.txt", joined.settings->ansi_file);
  EXPECT_EQ((Warnings{"LINEPIK.CFG: lines ended by LF alone run together; convert it with unix2dos"}),
            joined.warnings);
}

TEST(ReadSettings, ACommaShiftsEveryLaterField) {
  const auto result = read_settings_from(crlf_lines({"Left, more", "data.dat", "a.ans", "m.txt", "", "Right",
                                                     "b.red", "blue"}));
  ASSERT_TRUE(result.settings);
  EXPECT_EQ("more", result.settings->data_file);
  EXPECT_EQ("b.red", result.settings->line_colour);
}

TEST(ReadSettings, FailuresBeforeAndAfterTheFirstField) {
  struct Case {
    const char* what;
    std::optional<std::string> bytes;
    bool first_field_read;
    std::string cause;
  };
  const Case cases[] = {
      {"missing", std::nullopt, false, "cannot open LINEPIK.CFG: No such file or directory"},
      {"empty", "", false, "LINEPIK.CFG holds no value"},
      {"only spaces", "     ", false, "LINEPIK.CFG holds no value"},
      {"Ctrl-Z first", "\x1a" "a\r\n", false, "LINEPIK.CFG holds no value"},
      {"first field too long", std::string(32768, 'x') + "\r\n", false,
       "LINEPIK.CFG value 1 (title left) is longer than 32767 bytes"},
      {"one field", "a\r\n", true, "LINEPIK.CFG ends after 1 of its 8 values"},
      {"three empty lines", "\r\n\r\n\r\n", true, "LINEPIK.CFG ends after 3 of its 8 values"},
      {"seven fields", crlf_lines({"1", "2", "3", "4", "5", "6", "7"}), true,
       "LINEPIK.CFG ends after 7 of its 8 values"},
      {"LF line ends", "1\n2\n3\n4\n5\n6\n7\n8\n", true,
       "LINEPIK.CFG ends after 1 of its 8 values: lines ended by LF alone run together; convert it with unix2dos"},
      {"later field too long", "a\r\n" + std::string(32768, 'x') + "\r\n", true,
       "LINEPIK.CFG value 2 (data file) is longer than 32767 bytes"},
      {"colour value too long", crlf_lines({"1", "2", "3", "4", "5", "6", "\"" + std::string(32768, 'x')}), true,
       "LINEPIK.CFG value 7 (title colour) is longer than 32767 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto result = read_settings_from(c.bytes);
    EXPECT_FALSE(result.settings);
    EXPECT_EQ(c.first_field_read, result.first_field_read);
    EXPECT_EQ(c.cause, result.cause);
  }
}

TEST(CheckScreenFiles, OneNameIsEnough) {
  Settings settings;
  try {
    check_screen_files(settings);
    ADD_FAILURE() << "no failure";
  } catch (const StageError& error) {
    EXPECT_STREQ("no screen file is named: value 3 (ANSI screen file) and value 4 (MONO screen file) are both empty",
                 error.what());
  }
  settings.ansi_file = "a";
  EXPECT_NO_THROW(check_screen_files(settings));
  settings.ansi_file.clear();
  settings.mono_file = "m";
  EXPECT_NO_THROW(check_screen_files(settings));
}

}  // namespace
}  // namespace linepik
