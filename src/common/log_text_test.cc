#include "common/log_text.h"

#include <gtest/gtest.h>

#include <algorithm>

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
      // A Windows path as its users write it; doubled only where the next
      // bytes would read as an escape.
      {"cannot save ..\\SCREEN.ANS: Access denied", "cannot save ..\\SCREEN.ANS: Access denied"},
      {"C:\\DISPLAY\\", "C:\\DISPLAY\\"},
      {"C:\\dir\\x1b", "C:\\dir\\\\x1b"},
      {"C:\\dir\\xAB\\xAG", "C:\\dir\\\\xAB\\xAG"},
      {"\\new\\rows\\tmp\\xyz\\x1", "\\\\new\\\\rows\\\\tmp\\xyz\\x1"},
      {"two \\\\ and one \\\x1b", "two \\\\\\ and one \\\\\\x1b"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.shown, log_line(c.text));
}

// How a reader of the line takes it back: the escapes, their hex digits in
// either case, and any other backslash as itself.
std::string read_back(const std::string& line) {
  const auto hex = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  std::string text;
  for (std::size_t at = 0; at < line.size(); ++at) {
    const std::string_view next = std::string_view(line).substr(at + 1);
    if (line[at] != '\\' || next.empty()) {
      text += line[at];
    } else if (next[0] == '\\') {
      text += '\\', ++at;
    } else if (next[0] == 'n' || next[0] == 'r' || next[0] == 't') {
      text += next[0] == 'n' ? '\n' : next[0] == 'r' ? '\r' : '\t', ++at;
    } else if (next[0] == 'x' && next.size() >= 3 && hex(next[1]) >= 0 && hex(next[2]) >= 0) {
      text += static_cast<char>(hex(next[1]) * 16 + hex(next[2])), at += 3;
    } else {
      text += '\\';
    }
  }
  return text;
}

// Every text of up to five bytes drawn from those that make escapes tricky:
// each line is printable and reads back to its text alone.
TEST(LogLine, EveryLineReadsBackToItsTextAlone) {
  const std::string alphabet = "\\xnrt1fgAF\x1b\n\xe9"s + '\0';
  std::vector<std::string> texts{""};
  for (std::size_t from = 0, length = 0; length < 5; ++length) {
    const std::size_t to = texts.size();
    for (std::size_t i = from; i < to; ++i) {
      for (const char c : alphabet) texts.push_back(texts[i] + c);
    }
    from = to;
  }
  for (const std::string& text : texts) {
    const std::string line = log_line(text);
    ASSERT_TRUE(std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c <= 0x7e; })) << line;
    ASSERT_EQ(text, read_back(line)) << line;
  }
}

}  // namespace
}  // namespace linepik
