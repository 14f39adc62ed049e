#include "common/text_checks.h"

#include <gtest/gtest.h>

namespace linepik {
namespace {

TEST(IsMultibyteUtf8, OnlyValidUtf8WithSequencesCounts) {
  const std::pair<const char*, bool> cases[] = {
      {"plain ASCII", false},
      {"", false},
      {"caf\xC3\xA9", true},                 // U+00E9
      {"\xE2\x82\xAC 5", true},              // U+20AC
      {"\xF0\x9F\x98\x80", true},            // U+1F600
      {"caf\x82", false},                    // code page 437's e acute
      {"\xC9\xCD\xCD\xBB", false},           // a box corner and lines in code page 437
      {"\xC3", false},                       // cut short
      {"\xC0\xAF", false},                   // an overlong form
      {"\xED\xA0\x80", false},               // a surrogate
      {"\xF4\x90\x80\x80", false},           // above U+10FFFF
      {"ok \xC3\xA9 then \xFF", false},      // one bad byte spoils it
      // The least code point of each length, the greatest one shorter, and
      // that one in the longer, overlong form.
      {"\xC2\x80", true},                    // U+0080
      {"\xC1\xBF", false},                   // U+007F in two bytes
      {"\xE0\xA0\x80", true},                // U+0800
      {"\xDF\xBF", true},                    // U+07FF
      {"\xE0\x9F\xBF", false},               // U+07FF in three bytes
      {"\xF0\x90\x80\x80", true},            // U+10000
      {"\xEF\xBF\xBF", true},                // U+FFFF
      {"\xF0\x8F\xBF\xBF", false},           // U+FFFF in four bytes
      {"\xF4\x8F\xBF\xBF", true},            // U+10FFFF
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(text)));
    EXPECT_EQ(expected, is_multibyte_utf8(text));
  }
}

TEST(FirstControlByte, FindsEscapeAndKinButWhatIsAllowed) {
  EXPECT_EQ(std::nullopt, first_control_byte("plain \x80\xff text"));
  EXPECT_EQ(0x1B, first_control_byte("red\x1b[31m"));
  EXPECT_EQ(0x7F, first_control_byte("del\x7f"));
  EXPECT_EQ(0x09, first_control_byte("a\tb"));
  EXPECT_EQ(std::nullopt, first_control_byte("a\nb", "\n"));
  EXPECT_EQ(0x07, first_control_byte("a\n\ab", "\n"));
}

}  // namespace
}  // namespace linepik
