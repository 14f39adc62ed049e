#include "common/log_text.h"

#include <gtest/gtest.h>

namespace linepik {
namespace {

using namespace std::string_literals;

TEST(LogLine, NamesFromFilesCannotControlTheTerminalOrForgeLines) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"cannot open LINES.DAT: No such file or directory", "cannot open LINES.DAT: No such file or directory"},
      {"a\x1b]0;title\a\x1b[2Jb", "a\\x1b]0;title\\x07\\x1b[2Jb"},
      {"one\nlinepik: forged\r", "one\\nlinepik: forged\\r"},
      {"tab\there, NUL \0, DEL \x7f, high \x80\xff"s, "tab\\there, NUL \\x00, DEL \\x7f, high \\x80\\xff"},
      {"C:\\dir\\x1b", "C:\\\\dir\\\\x1b"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.shown, log_line(c.text));
}

}  // namespace
}  // namespace linepik
