#include "screens/screen_files.h"

#include <gtest/gtest.h>

#include "common/failure.h"
#include "support/fake_platform.h"
#include "screens/prepare_text.h"

namespace linepik {
namespace {

const ScreenText title = prepare_text("Hello  World");  // 12 bytes, indent 33
const ScreenText line = prepare_text("Ten bytes!");     // 10 bytes, indent 34
const std::string footer = std::string(24, ' ') + "Presented By FENWICK ARDO WORKS";

std::string expected_ansi() {
  std::vector<std::string> lines(23);
  lines[0] = "\x1b[J";
  lines[10] = "\x1b[0;1;37m" + std::string(33, ' ') + "Hello  World";
  lines[12] = "\x1b[0;0;36m" + std::string(34, ' ') + "Ten bytes!";
  lines[15] = "\x1b[0;0;37m" + footer;
  lines[22] = "\x1b[0m";
  return crlf_lines(lines);
}

std::string expected_mono(const std::string& first_line) {
  std::vector<std::string> lines(23);
  lines[0] = first_line;
  lines[10] = std::string(33, ' ') + "Hello  World";
  lines[12] = std::string(34, ' ') + "Ten bytes!";
  lines[15] = footer;
  return crlf_lines(lines);
}

TEST(ScreenFiles, AnsiScreenByteForByte) {
  FakeFiles fake;
  fake.contents["s.ans"] = std::string(5000, 'o');  // an older, longer screen
  write_ansi_screen(fake, "s.ans", title, line, "0;1;37m", "0;0;36m");
  EXPECT_EQ(expected_ansi(), fake.contents["s.ans"]);
  EXPECT_EQ(224u, fake.contents["s.ans"].size());
  EXPECT_EQ(0, fake.open_now);
}

TEST(ScreenFiles, MonoScreenByteForByte) {
  FakeFiles fake;
  write_mono_screen(fake, "s.txt", "", title, line);
  EXPECT_EQ(expected_mono(""), fake.contents["s.txt"]);
  EXPECT_EQ(190u, fake.contents["s.txt"].size());
  EXPECT_TRUE(fake.contents["s.txt"].ends_with(crlf_lines(std::vector<std::string>(8))));

  write_mono_screen(fake, "s.txt", "  spaced \t", title, line);
  EXPECT_EQ(expected_mono("  spaced \t"), fake.contents["s.txt"]);
}

TEST(ScreenFiles, ControlBytesInTextsAreWrittenUnchanged) {
  const ScreenText odd = prepare_text("\tA\x1b\x01");
  FakeFiles fake;
  write_mono_screen(fake, "s.txt", "", odd, odd);
  EXPECT_NE(std::string::npos, fake.contents["s.txt"].find("\r\n" + std::string(37, ' ') + "\tA\x1b\x01\r\n"));
}

TEST(ScreenFiles, AFailedScreenLeavesTheOldOneAsItWas) {
  for (const bool commit_fails : {false, true}) {
    SCOPED_TRACE(commit_fails ? "putting it in place fails" : "a write fails");
    FakeFiles fake;
    fake.contents["s.ans"] = "the old screen\r\n";
    if (commit_fails) {
      fake.refuse_commit.insert("s.ans");
    } else {
      fake.write_limit["s.ans"] = 30;
    }
    EXPECT_THROW(write_ansi_screen(fake, "s.ans", title, line, "0;1;37m", "0;0;36m"), StageError);
    EXPECT_EQ("the old screen\r\n", fake.contents["s.ans"]);
    EXPECT_EQ(0, fake.open_now);
  }
}

TEST(ScreenFiles, RefusedNameFails) {
  FakeFiles fake;
  fake.refuse_open.insert("s.txt");
  EXPECT_THROW(write_mono_screen(fake, "s.txt", "", title, line), StageError);
  EXPECT_FALSE(fake.contents.count("s.txt"));
}

}  // namespace
}  // namespace linepik
