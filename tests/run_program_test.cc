#include <gtest/gtest.h>

#include <algorithm>

#include "program.h"

namespace linepik::testing {
namespace {

const std::string config_unreadable_lines =
    "\n  ERROR ! Cannot open LINEPIK.CFG file.\n  Make sure it exists in Dir. with .Exe\n";
const std::string data_unreadable_lines =
    "\n  ERROR ! Cannot open .DAT file.\n  Check to see if it exists and check .CFG, line 2.\n";

std::string config(const std::string& data, const std::string& ansi, const std::string& mono) {
  return crlf({"Hello", data, ansi, mono, "Mono first", "World", "b.white", "cyan"});
}

// A one-line data file fixes the choice, so the screens are known exactly.
TEST(Program, WritesBothScreensAndTellsSo) {
  TempDir dir;
  dir.write("LINEPIK.CFG", config("lines.dat", "screen.ans", "screen.txt"));
  dir.write("lines.dat", "  Ten bytes!  \r\n");
  const ProgramRun run = run_linepik(dir.path);

  EXPECT_EQ(0, run.status);
  EXPECT_EQ(plain_banner +
                "  ANSI screen finished........\n"
                "  MONO screen finished.........\n"
                "\n"
                "  DONE..............\n",
            run.out);
  EXPECT_EQ("", run.err);

  const std::string title = std::string(33, ' ') + "Hello  World";
  const std::string line = std::string(34, ' ') + "Ten bytes!";
  const std::string footer = std::string(24, ' ') + "Presented By FENWICK ARDO WORKS";
  std::vector<std::string> ansi(23);
  ansi[0] = "\x1b[J";
  ansi[10] = "\x1b[0;1;37m" + title;
  ansi[12] = "\x1b[0;0;36m" + line;
  ansi[15] = "\x1b[0;0;37m" + footer;
  ansi[22] = "\x1b[0m";
  EXPECT_EQ(crlf(ansi), dir.read("screen.ans"));

  std::vector<std::string> mono(23);
  mono[0] = "Mono first";
  mono[10] = title;
  mono[12] = line;
  mono[15] = footer;
  EXPECT_EQ(crlf(mono), dir.read("screen.txt"));
}

TEST(Program, WithoutConfigurationSaysSoAndTouchesNothing) {
  TempDir dir;
  const ProgramRun run = run_linepik(dir.path);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(plain_banner + config_unreadable_lines, run.out);
  EXPECT_NE(std::string::npos, run.err.find("LINEPIK.CFG"));
  EXPECT_TRUE(fs::is_empty(dir.path));
}

TEST(Program, EmptyDataFileEndsAtOnceLeavingOldScreens) {
  TempDir dir;
  dir.write("LINEPIK.CFG", config("lines.dat", "screen.ans", "screen.txt"));
  dir.write("lines.dat", "\x1a" "not content\r\n");
  dir.write("screen.ans", "old ansi");
  const ProgramRun run = run_linepik(dir.path);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(plain_banner + data_unreadable_lines, run.out);
  EXPECT_EQ("old ansi", dir.read("screen.ans"));
  EXPECT_FALSE(dir.exists("screen.txt"));
}

TEST(Program, LongLineIsWrittenWholeFromTheFirstColumn) {
  TempDir dir;
  dir.write("LINEPIK.CFG", config("lines.dat", "", "screen.txt"));
  const std::string long_line(100, 'x');
  dir.write("lines.dat", long_line + "\r\n");
  const ProgramRun run = run_linepik(dir.path);
  EXPECT_EQ(plain_banner + "  MONO screen finished.........\n\n  DONE..............\n", run.out);
  const std::string screen = dir.read("screen.txt");
  EXPECT_NE(std::string::npos, screen.find("\r\n" + long_line + "\r\n"));
  EXPECT_FALSE(dir.exists("screen.ans"));
}

TEST(Program, UnwritableAnsiScreenStopsBeforeTheMonoScreen) {
  TempDir dir;
  dir.write("LINEPIK.CFG", config("lines.dat", "missing/screen.ans", "screen.txt"));
  dir.write("lines.dat", "A line\r\n");
  dir.write("screen.txt", "old mono");
  const ProgramRun run = run_linepik(dir.path);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(plain_banner + data_unreadable_lines, run.out);
  EXPECT_EQ("old mono", dir.read("screen.txt"));
  EXPECT_NE(std::string::npos, run.err.find("missing/screen.ans"));
}

TEST(Program, ShippedExampleRuns) {
  TempDir dir;
  fs::copy(LINEPIK_EXAMPLES, dir.path, fs::copy_options::recursive);
  const ProgramRun run = run_linepik(dir.path);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("", run.err);
  EXPECT_TRUE(run.out.ends_with("  DONE..............\n"));
  const std::string mono = dir.read("SCREEN.TXT");
  EXPECT_EQ(23, std::count(mono.begin(), mono.end(), '\n'));
  EXPECT_TRUE(mono.ends_with(std::string(24, ' ') + "Presented By FENWICK ARDO WORKS" + crlf(std::vector<std::string>(8))));
  EXPECT_TRUE(dir.read("SCREEN.ANS").starts_with("\x1b[J\r\n"));
}

}  // namespace
}  // namespace linepik::testing
