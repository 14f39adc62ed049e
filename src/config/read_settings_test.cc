#include "config/read_settings.h"

#include <gtest/gtest.h>

#include "common/failure.h"
#include "support/fake_platform.h"
#include "config/read_field.h"

namespace linepik {
namespace {

using namespace std::string_literals;  // "a\0b"s keeps the NUL

// Every field the bytes give, read until read_field fails.
std::vector<std::string> fields_until_failure(const std::string& bytes, std::size_t largest_read) {
  FakeFiles fake;
  fake.contents["f"] = bytes;
  fake.largest_read = largest_read;
  std::string error;
  const auto file = fake.open_for_reading("f", error);
  ByteReader reader = make_byte_reader(*file, "f", 512);
  std::vector<std::string> fields;
  try {
    while (true) fields.push_back(read_field(reader));
  } catch (const StageError&) {
  }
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
  // Trailing spaces are not part of the value and do not count against it.
  EXPECT_EQ((std::vector<std::string>{"v"}), fields_until_failure("v" + std::string(40000, ' ') + "\r\n", 512));
}

struct SettingsRun {
  std::optional<Settings> settings;
  bool first_field_read = false;
  Names opened;
  int open_after = 0;
};

SettingsRun read_settings_from(const std::optional<std::string>& bytes) {
  FakeFiles fake;
  if (bytes) fake.contents[Text(config_file_name)] = *bytes;
  SettingsRun result;
  try {
    result.settings = read_settings(fake, [&] { result.first_field_read = true; });
  } catch (const StageError&) {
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
  };
  const Case cases[] = {
      {"missing", std::nullopt, false},
      {"empty", "", false},
      {"only spaces", "     ", false},
      {"Ctrl-Z first", "\x1a" "a\r\n", false},
      {"first field too long", std::string(32768, 'x') + "\r\n", false},
      {"one field", "a\r\n", true},
      {"three empty lines", "\r\n\r\n\r\n", true},
      {"seven fields", crlf_lines({"1", "2", "3", "4", "5", "6", "7"}), true},
      {"later field too long", "a\r\n" + std::string(32768, 'x') + "\r\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto result = read_settings_from(c.bytes);
    EXPECT_FALSE(result.settings);
    EXPECT_EQ(c.first_field_read, result.first_field_read);
  }
}

TEST(CheckScreenFiles, OneNameIsEnough) {
  Settings settings;
  EXPECT_THROW(check_screen_files(settings), StageError);
  settings.ansi_file = "a";
  EXPECT_NO_THROW(check_screen_files(settings));
  settings.ansi_file.clear();
  settings.mono_file = "m";
  EXPECT_NO_THROW(check_screen_files(settings));
}

}  // namespace
}  // namespace linepik
