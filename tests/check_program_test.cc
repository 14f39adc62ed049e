// linepik-check run whole on each fixture of the shared table: what it
// reports, line by line, what it prints, its exit status, and that it
// wrote nothing.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A screen that leads to LINEPIK.CFG or the data file by a link is
// refused by the run, which exits 1 and leaves both as they were, and
// reported by the checker on its value's line. A screen named like the
// other screen stays allowed. (A second name of a file, which root refuses
// to read at all, is told apart as well: see the run's unit tests.)
TEST(CheckProgram, AScreenOverWhatARunReadsIsRefusedByBoth) {
  const std::string data = "one\r\n";
  std::string long_name;
  while (long_name.size() <= 4096) long_name += "./";
  long_name += "LINEPIK.CFG";
  const std::string advice =
      ": a screen written there would replace it, and every later run would fail; name another file for the screen";
  const struct {
    const char* what;
    std::string ansi;
    std::string mono;
    std::string err;  // the checker's, also the run's cause but for the line and the checker's tail
    std::size_t line;
  } cases[] = {
      {"a link to the data file", "S.ANS", "data.lnk",
       "value 4 (MONO screen file) data.lnk leads to the same file as value 2 (data file) LINES.DAT" + advice, 4},
      {"a link to LINEPIK.CFG", "cfg.lnk", "", "value 3 (ANSI screen file) cfg.lnk leads to LINEPIK.CFG, "
                                                     "which holds the values" + advice, 3},
      {"the screen named like the other", "SAME", "SAME", "", 0},
      // Longer than any name the system's own lookup takes: decided on the
      // walk's own result all the same.
      {"LINEPIK.CFG by a name over 4,096 bytes", long_name, "",
       "value 3 (ANSI screen file) " + long_name + " leads to LINEPIK.CFG, which holds the values" + advice, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string values = cfg({"T", "LINES.DAT", c.ansi, c.mono, "", "R", "red", "red"});
    dir.write("LINEPIK.CFG", values);
    dir.write("LINES.DAT", data);
    fs::create_symlink("LINES.DAT", dir.path / "data.lnk");
    fs::create_symlink("LINEPIK.CFG", dir.path / "cfg.lnk");
    const ProgramRun checked = run_linepik_check(dir.path, {});
    const ProgramRun run = run_linepik(dir.path);
    if (c.err.empty()) {
      EXPECT_EQ(0, checked.status) << checked.err;
      EXPECT_EQ(0, run.status) << run.err;
      continue;
    }
    EXPECT_EQ(1, checked.status);
    EXPECT_EQ("LINEPIK.CFG:" + std::to_string(c.line) + ": error: " + c.err + "; a run refuses it and fails there\n" +
                  summary(1, 0) + "\n",
              checked.err);
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("linepik: " + c.err + "\n", run.err);
    EXPECT_EQ(values, dir.read("LINEPIK.CFG"));
    EXPECT_EQ(data, dir.read("LINES.DAT"));
  }
}

// Devices are judged by opening them as a run does, in a session with no
// terminal as under cron: /dev/tty refuses. Nothing can be created on the
// kernel's file systems. The process's own descriptors are the job's in a
// run, whatever the checker's are: a warning says so, the same for one the
// checker has open (its standard output, a pipe here) and one it has not.
// Every error of the pass is reported, a blank line's and a screen's.
TEST(CheckProgram, DevicesAreJudgedAsARunOpensThem) {
  const auto screens_cfg = [](const std::string& ansi, const std::string& mono) {
    return cfg({"T", "LINES.DAT", ansi, mono, "", "R", "red", "red"});
  };
  const std::string job = " of the job that starts the run, not the checker's: a run writes the screen to whatever "
                          "the job holds open there (its output, a log) and keeps no file, and fails if the job has no "
                          "descriptor ";
  const CheckCase cases[] = {
      {"/dev/tty with no terminal", {{"LINEPIK.CFG", screens_cfg("/dev/tty", "")}, {"LINES.DAT", "one\r\ntwo\r\n"}},
       {}, {},
       {"LINEPIK.CFG:3: error: value 3 (ANSI screen file) /dev/tty is a device that a run cannot open for writing: "
        "{reason}: a run fails on it; name a file for the screen",
        summary(1, 0)},
       "", 1},
      {"/dev/tty and a blank line, in one pass",
       {{"LINEPIK.CFG", screens_cfg("S.ANS", "/dev/tty")}, {"LINES.DAT", "one\r\n \r\n"}}, {}, {},
       {"LINES.DAT:2: error: line 2 is empty or only spaces: runs started in {reason} of the day draw it and fail; give "
        "it a text or remove it",
        "LINEPIK.CFG:4: error: value 4 (MONO screen file) /dev/tty is a device that a run cannot open for writing: "
        "{reason}: a run fails on it; name a file for the screen",
        summary(2, 0)},
       "", 1},
      {"a name on procfs", {{"LINEPIK.CFG", screens_cfg("/proc/S.TXT", "")}, {"LINES.DAT", "one\r\n"}}, {}, {},
       {"LINEPIK.CFG:3: error: value 3 (ANSI screen file) /proc/S.TXT is on procfs, the kernel's, where a run can "
        "create no file and writes only descriptors of its own (/dev/stdout, /proc/self/fd/N): a run fails on it; "
        "name a file for the screen",
        summary(1, 0)},
       "", 1},
      {"a name on sysfs", {{"LINEPIK.CFG", screens_cfg("", "/sys/S.TXT")}, {"LINES.DAT", "one\r\n"}}, {}, {},
       {"LINEPIK.CFG:4: error: value 4 (MONO screen file) /sys/S.TXT is on sysfs, the kernel's, where a run can "
        "create no file and writes only descriptors of its own (/dev/stdout, /proc/self/fd/N): a run fails on it; "
        "name a file for the screen",
        summary(1, 0)},
       "", 1},
      {"the checker's own standard output and a descriptor it has not",
       {{"LINEPIK.CFG", screens_cfg("/dev/stdout", "/dev/fd/7")}, {"LINES.DAT", "one\r\n"}}, {}, {},
       {"LINEPIK.CFG:3: warning: value 3 (ANSI screen file) /dev/stdout is descriptor 1" + job + "1 open for writing",
        "LINEPIK.CFG:4: warning: value 4 (MONO screen file) /dev/fd/7 is descriptor 7" + job + "7 open for writing",
        summary(0, 2)},
       "", 0},
      {"descriptor 0, by its name on procfs",
       {{"LINEPIK.CFG", screens_cfg("/proc/self/fd/0", "")}, {"LINES.DAT", "one\r\n"}}, {}, {},
       {"LINEPIK.CFG:3: warning: value 3 (ANSI screen file) /proc/self/fd/0 is descriptor 0" + job + "0 open for writing",
        summary(0, 1)},
       "", 0},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
    const ProgramRun run = run_linepik_check(dir.path, c.arguments, [] { ::setsid(); });
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(c.status, run.status) << run.err;
    expect_reported(c, run.out, run.err);
  }
}

// The real program with its report or previews going where no byte is
// taken: /dev/full (ENOSPC) and a closed descriptor, whose number the
// program holds with a descriptor that takes no write. Exit 2, and the
// cause on standard error when standard error still takes it.
TEST(CheckProgram, AReportThatCannotBeWrittenFailsTheCheck) {
  TempDir dir;
  dir.write("LINEPIK.CFG", usual_cfg());
  dir.write("LINES.DAT", "one\r\ntwo\r\n");
  const auto full_output = [] {
    const int full = ::open("/dev/full", O_WRONLY);
    ::dup2(full, STDOUT_FILENO);
  };
  const auto full_error = [] {
    const int full = ::open("/dev/full", O_WRONLY);
    ::dup2(full, STDERR_FILENO);
  };
  const auto closed_output = [] { ::close(STDOUT_FILENO); };
  const auto closed_error = [] { ::close(STDERR_FILENO); };
  const std::string cause = "linepik-check: standard output could not be written whole: ";
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    void (*prelude)();
    std::string err;  // "" when standard error is the stream that fails
  } cases[] = {
      {"JSON to /dev/full", {"--format=json"}, full_output, cause + "No space left on device\n"},
      {"JSON to a closed output", {"--format=json"}, closed_output, cause + "Bad file descriptor\n"},
      {"--show to /dev/full", {"--show"}, full_output, summary_clean + "\n" + cause + "No space left on device\n"},
      {"--show to a closed output", {"--show"}, closed_output, summary_clean + "\n" + cause + "Bad file descriptor\n"},
      {"--spread to /dev/full", {"--spread", "06:00", "06:01"}, full_output,
       summary_clean + "\n" + cause + "No space left on device\n"},
      {"the plain report to /dev/full", {}, full_error, ""},
      {"the plain report to a closed error", {}, closed_error, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramRun run = run_linepik_check(dir.path, c.arguments, c.prelude);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(2, run.status);
    EXPECT_EQ(c.err, run.err);
  }
  // A report that goes whole elsewhere is not failed by an output the
  // check does not write.
  const ProgramRun plain = run_linepik_check(dir.path, {}, full_output);
  EXPECT_EQ(0, plain.status);
  EXPECT_EQ(summary_clean + "\n", plain.err);
}

}  // namespace
}  // namespace linepik::testing
