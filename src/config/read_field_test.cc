/*
 * Runs the field rule over bytes held in a fake file and compares the fields, the note of lone
 * LFs, and the line and comma recorded for each field. Two helpers drive read_field until it gives
 * no more: fields_until_failure keeps what came before a StageError, while placed_fields lets the
 * error through and records the place after each field. The cases centre on line ends, quotes and
 * blanks, where one byte decides which field the next one belongs to.
 */
#include "config/read_field.h"

#include <gtest/gtest.h>

#include "common/failure.h"
#include "support/fake_platform.h"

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
  // read_field sets this flag but never clears it, so at the end it speaks for the whole content.
  bool dropped = false;
  FieldPlace place;
  // ValueTooLong is a StageError too, so a value over the limit shows as a list that stops before
  // it.
  try {
    while (const auto field = read_field(reader, dropped, place)) fields.push_back(*field);
  } catch (const StageError&) {
  }
  if (lone_lf_dropped) *lone_lf_dropped = dropped;
  return fields;
}

// `what` names the case in a failure's trace; `fields` is the full list expected, so a field too
// many fails as well.
struct FieldCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> fields;
};

TEST(ReadField, FieldRule) {
  // A quote opens a protected value only as the field's first byte after spaces. After a tab it is
  // read by the unquoted rule, so the comma in "a,b" ends the field and the next one is b" c. In
  // LF, NUL, CR the NUL parts the CR from the LF, so that CR ends the line. The Ctrl-Z literals
  // are split because a hex escape would take the "b" after it as another digit.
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
    // Reads of one byte part a CR from its LF and a closing quote from what follows, so looking
    // one byte ahead has to work across refills too.
    for (const std::size_t largest_read : {std::size_t{1}, std::size_t{512}}) {
      SCOPED_TRACE(std::string(c.what) + ", reads of " + std::to_string(largest_read));
      EXPECT_EQ(c.fields, fields_until_failure(c.bytes, largest_read));
    }
  }
}

TEST(ReadField, ValueLengthLimit) {
  // The longest value allowed; one byte more must fail, quoted or not.
  const std::string longest(32767, 'x');
  EXPECT_EQ((std::vector<std::string>{longest, "y"}), fields_until_failure(longest + "\r\ny", 512));
  EXPECT_EQ((std::vector<std::string>{longest}), fields_until_failure("\"" + longest + "\"", 512));
  // The failure comes in the first field, so the list is empty and "y" is never reached.
  EXPECT_EQ(std::vector<std::string>{}, fields_until_failure(longest + "x\r\ny", 512));
  EXPECT_EQ(std::vector<std::string>{}, fields_until_failure("\"" + longest + "x\"", 512));
  // Spaces held back count once another byte follows them: 32767 + 70000 is over the limit when
  // the "x" arrives.
  EXPECT_EQ(std::vector<std::string>{}, fields_until_failure(longest + std::string(70000, ' ') + "x", 512));
}

// Only the value counts against the limit: blanks around it, of any
// number, are read past and take no memory.
TEST(ReadField, BlanksAroundAValueHaveNoLimit) {
  const std::string longest(32767, 'x');
  const std::string spaces(70000, ' ');
  const std::string tabs(70000, '\t');
  // "a", 32765 spaces and "b" make exactly 32767 bytes: the "b" brings the held spaces into the
  // value, while those after it are dropped at the comma. The 70,000 "z" follow a closed quote in
  // a field that began with a tab, so they are skipped without being stored or counted.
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
  // In the fourth case the first LF belongs to the CR before it, and only the second is a lone
  // one.
  const std::pair<std::string, bool> cases[] = {
      {"a\r\nb\r\n", false}, {"a\rb\r", false},   {"a\nb\n", true},
      {"a\r\n\nb", true},     {"\"a\nb\"\r\n", false},  // a quoted LF is part of the value
  };
  for (const auto& [bytes, dropped] : cases) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    // Fresh for each case, as a flag once set would carry over to the next.
    bool lone_lf_dropped = false;
    fields_until_failure(bytes, 512, &lone_lf_dropped);
    EXPECT_EQ(dropped, lone_lf_dropped);
  }
}

// Each field's line and whether an unquoted comma ended it.
struct Placed {
  std::string value;
  std::size_t line;
  bool ended_at_comma;
  // Lets EXPECT_EQ compare whole vectors of these.
  bool operator==(const Placed&) const = default;
};

// GoogleTest finds this by its argument's type and uses it in failure messages; PrintToString
// shows line ends as escapes.
void PrintTo(const Placed& placed, std::ostream* out) {
  *out << ::testing::PrintToString(placed.value) << " on line " << placed.line
       << (placed.ended_at_comma ? ", comma" : "");
}

std::vector<Placed> placed_fields(const std::string& bytes) {
  FakeFiles fake;
  fake.contents["f"] = bytes;
  std::string error;
  const auto file = fake.open_for_reading("f", error);
  ByteReader reader = make_byte_reader(*file, "f", 512);
  std::vector<Placed> fields;
  bool dropped = false;
  FieldPlace place;
  while (const auto field = read_field(reader, dropped, place)) {
    // The place has to be copied now, since the next read_field overwrites it.
    fields.push_back({*field, place.value_line, place.ended_at_comma});
  }
  return fields;
}

TEST(ReadField, SourceLineAndCommaEnd) {
  const struct {
    const char* what;
    std::string bytes;
    std::vector<Placed> fields;
  } cases[] = {
      {"a value a line", "a\r\nb\r\nc", {{"a", 1, false}, {"b", 2, false}, {"c", 3, false}}},
      {"CR alone and empty lines", "a\r\r\nb", {{"a", 1, false}, {"", 2, false}, {"b", 3, false}}},
      {"an unquoted comma", "a, b\r\nc", {{"a", 1, true}, {"b", 1, false}, {"c", 2, false}}},
      {"a comma after a closing quote is no shift", "\"a\",b\r\nc", {{"a", 1, false}, {"b", 1, false}, {"c", 2, false}}},
      {"quoted line ends are lines of the file", "\"a\r\nb\r\n\"\r\nc",
       {{"a\r\nb\r\n", 1, false}, {"c", 4, false}}},
      {"quoted LF CR CR: the second CR ends a line", "\"a\n\r\r\"\r\nc", {{"a\n\r\r", 1, false}, {"c", 3, false}}},
      {"a lone LF ends no line", "a\nb\r\nc", {{"ab", 1, false}, {"c", 2, false}}},
      {"an LF CR inside a value ends no line", "a\n\rb\r\nc", {{"ab", 1, false}, {"c", 2, false}}},
      {"leading spaces before a value on the next line", "a\r\n   b", {{"a", 1, false}, {"b", 2, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.fields, placed_fields(c.bytes));
  }
}

}  // namespace
}  // namespace linepik
