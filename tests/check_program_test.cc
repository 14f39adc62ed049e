// linepik-check run whole on each fixture of the shared table: what it
// reports, line by line, what it prints, its exit status, and that it
// wrote nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "check_cases.h"
#include "support/program.h"

namespace linepik::testing {
namespace {

std::map<std::string, std::string> files_in(const fs::path& root) {
  std::map<std::string, std::string> all;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().lexically_relative(root).string();
    if (!entry.is_regular_file()) {
      all[name] = entry.is_directory() ? "<dir>" : "<other>";  // a FIFO is not opened
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    all[name] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return all;
}

// linepik-check in `directory`, laid out for case `c`: its report and
// status as the case says, and nothing written there.
void expect_checked(const CheckCase& c, const fs::path& directory) {
  const auto before = files_in(directory);
  const ProgramRun run = run_linepik_check(directory, c.arguments);
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(c.status, run.status) << run.err;
  expect_reported(c, run.out, run.err);
  EXPECT_EQ(before, files_in(directory)) << "the check wrote in the directory";
}

TEST(CheckProgram, EveryFixtureOfTheTable) {
  for (const CheckCase& c : check_cases()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const std::string& name : c.directories) fs::create_directories(dir.path / name);
    for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
    expect_checked(c, dir.path);
  }
}

// Screens a run can open but cannot keep: a FIFO fails the run unless a
// program reads it then, /dev/full takes no byte; other devices take the
// screen in place, which is said, but no error.
TEST(CheckProgram, ScreensARunCannotKeep) {
  const auto screens_cfg = [](const std::string& ansi, const std::string& mono) {
    return cfg({"T", "LINES.DAT", ansi, mono, "", "R", "red", "red"});
  };
  const CheckCase cases[] = {
      {"a FIFO", {{"LINEPIK.CFG", screens_cfg("fifo.ans", "")}, {"LINES.DAT", "one\r\n"}}, {}, {},
       {"LINEPIK.CFG:3: error: value 3 (ANSI screen file) fifo.ans is a FIFO: a run fails on it unless a program "
        "reads it then; name a file for the screen",
        summary(1, 0)},
       "", 1},
      {"/dev/full", {{"LINEPIK.CFG", screens_cfg("S.ANS", "/dev/full")}, {"LINES.DAT", "one\r\n"}}, {}, {},
       {"LINEPIK.CFG:4: error: value 4 (MONO screen file) /dev/full is /dev/full, which takes no byte: a run fails "
        "on it; name a file for the screen",
        summary(1, 0)},
       "", 1},
      {"/dev/null", {{"LINEPIK.CFG", screens_cfg("/dev/null", "")}, {"LINES.DAT", "one\r\n"}}, {}, {},
       {"LINEPIK.CFG:3: warning: value 3 (ANSI screen file) /dev/null is a character device: a run writes the "
        "screen into it in place and keeps no file",
        summary(0, 1)},
       "", 0},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
    ASSERT_EQ(0, ::mkfifo((dir.path / "fifo.ans").c_str(), 0600));
    expect_checked(c, dir.path);
  }
}

}  // namespace
}  // namespace linepik::testing
