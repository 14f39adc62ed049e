#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

#include "common/temporary_name.h"
#include "support/program.h"

namespace linepik::testing {
namespace {

// A one-line data file fixes the choice, so the screens are known exactly.
TEST(Program, WritesBothScreensAndTellsSo) {
  TempDir dir;
  dir.write("LINEPIK.CFG", usual_config);
  dir.write("lines.dat", "  Ten bytes!  \r\n");
  const ProgramRun run = run_linepik(dir.path);

  EXPECT_EQ(0, run.status);
  EXPECT_EQ(plain_banner + both_finished, run.out);
  EXPECT_EQ("", run.err);

  // The blanks around the text are dropped before centring: 10 bytes remain, and (78 - 10) / 2
  // gives 34 spaces.
  const std::string line = std::string(34, ' ') + "Ten bytes!";
  EXPECT_EQ(ansi_screen(line), dir.read("screen.ans"));
  EXPECT_EQ(mono_screen(line), dir.read("screen.txt"));
}

// A run whose clock is set back and forth (the tests' own preloaded clock,
// whose sleeps take no time): it ends once its waits for a new time have
// slept the bound, says why, and leaves the old screens.
TEST(Program, AClockSetBackAndForthEndsTheRun) {
  if (std::string(LINEPIK_CLOCK_SHIM).empty()) {
    GTEST_SKIP() << "the preloaded clock goes only into a dynamic, native program without sanitizers";
  }
  for (const char* clock : {"alternate", "step-back"}) {
    SCOPED_TRACE(clock);
    TempDir dir;
    dir.write("LINEPIK.CFG", usual_config);
    dir.write("lines.dat", "A line\r\n");  // no attempt at these times fits it
    dir.write("screen.ans", "old ansi");
    const ProgramRun run = run_linepik(dir.path, [clock] {
      ::setenv("TZ", "UTC", 1);
      ::setenv("LINEPIK_SHIM_CLOCK", clock, 1);
      ::setenv("LD_PRELOAD", LINEPIK_CLOCK_SHIM, 1);
    });
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(plain_banner + data_failure, run.out);
    EXPECT_EQ(
        "linepik: the system clock stood still or went back for 10 s, so no line could be drawn: check that the "
        "clock runs (its time source, or the clock of the virtual machine or container)\n",
        run.err);
    EXPECT_EQ("old ansi", dir.read("screen.ans"));
    EXPECT_FALSE(fs::exists(dir.path / "screen.txt"));
  }
}

// `name` in `dir` last written `hours` ago.
void age(const TempDir& dir, const std::string& name, int hours) {
  const timespec old{std::time(nullptr) - std::time_t{hours} * 3600, 0};
  const timespec times[2] = {old, old};
  ASSERT_EQ(0, ::utimensat(AT_FDCWD, (dir.path / name).c_str(), times, 0));
}

// A run killed after naming its temporary, before renaming it over the
// screen, leaves it under the screen's own temporary name: the next run
// removes it once an hour old, and keeps it while younger, as it may be a
// live run's; the screens are written all the same, and nothing else is
// left.
TEST(Program, AKilledRunsTemporaryGoesOnceAnHourOldAndStaysWhileYounger) {
  TempDir dir;
  dir.write("LINEPIK.CFG", usual_config);
  dir.write("lines.dat", "A line\r\n");
  const std::string young = screen_temporary_leaf("screen.ans");
  const std::string old = screen_temporary_leaf("screen.txt");
  dir.write(young, "a killed run's, or a live one's");
  dir.write(old, "a killed run's");
  age(dir, young, 0);
  age(dir, old, 2);
  const ProgramRun run = run_linepik(dir.path);
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ(plain_banner + both_finished, run.out);
  EXPECT_EQ("a killed run's, or a live one's", dir.read(young));
  EXPECT_FALSE(fs::exists(dir.path / old));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{young, "LINEPIK.CFG", "lines.dat", "screen.ans", "screen.txt"}), names);
}

// A run whose clock is two hours ahead of the file system's (libfaketime):
// another run's temporary, just made, stays; one three hours old by the
// file system's clock goes: under the screen's own temporary name, and
// under a fresh one, which the directory is read for as the own name of
// the ANSI screen is taken.
TEST(Program, AClockAheadOfTheFileSystemLeavesALiveRunsTemporary) {
  if (std::string(LINEPIK_FAKETIME).empty()) GTEST_SKIP() << "no libfaketime (Debian's faketime)";
  if (LINEPIK_STATIC_PROGRAM || LINEPIK_EMULATED || LINEPIK_SANITIZED) {
    GTEST_SKIP() << "libfaketime is preloaded only into a dynamic, native program without sanitizers";
  }
  TempDir dir;
  dir.write("LINEPIK.CFG", usual_config);
  dir.write("lines.dat", "A line\r\n");
  const std::string live = screen_temporary_leaf("screen.ans");
  const std::string killed = screen_temporary_leaf("screen.txt");
  dir.write(live, "another run's, being written");
  dir.write(killed, "a killed run's");
  dir.write(".linepik-4242-0000000b.tmp", "a killed run's");
  age(dir, killed, 3);
  age(dir, ".linepik-4242-0000000b.tmp", 3);
  const ProgramRun run = run_linepik(dir.path, [] {
    ::setenv("FAKETIME", "+2h", 1);
    ::setenv("LD_PRELOAD", LINEPIK_FAKETIME, 1);
  });
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_TRUE(fs::exists(dir.path / live));
  EXPECT_FALSE(fs::exists(dir.path / killed));
  EXPECT_FALSE(fs::exists(dir.path / ".linepik-4242-0000000b.tmp"));
}

TEST(Program, WithoutConfigurationSaysSoAndTouchesNothing) {
  TempDir dir;
  const ProgramRun run = run_linepik(dir.path);
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(plain_banner + config_failure, run.out);
  EXPECT_EQ("linepik: cannot open LINEPIK.CFG: No such file or directory; looked for in the current directory, " +
                dir.path.string() + "\n",
            run.err);
  EXPECT_TRUE(fs::is_empty(dir.path));
}

TEST(Program, EmptyDataFileEndsAtOnceLeavingOldScreens) {
  TempDir dir;
  dir.write("LINEPIK.CFG", usual_config);
  // Byte 0x1A is the DOS end-of-file mark. Standing first, it leaves no data line, and the text
  // behind it must not be taken for one.
  dir.write("lines.dat", "\x1a" "not content\r\n");
  dir.write("screen.ans", "old ansi");
  const ProgramRun run = run_linepik(dir.path);
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(plain_banner + data_failure, run.out);
  // The failure has to come before either screen is touched: the old one keeps its bytes and the
  // absent one is not created.
  EXPECT_EQ("old ansi", dir.read("screen.ans"));
  EXPECT_FALSE(dir.exists("screen.txt"));
}

TEST(Program, LongLineIsWrittenWholeFromTheFirstColumn) {
  TempDir dir;
  dir.write("LINEPIK.CFG", config("lines.dat", "", "screen.txt"));
  const std::string long_line(100, 'x');
  dir.write("lines.dat", long_line + "\r\n");
  const ProgramRun run = run_linepik(dir.path);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(plain_banner + lf_lines({mono_finished_line, "", done_line}), run.out);
  const std::string screen = dir.read("screen.txt");
  // With 100 bytes in 78 columns the indent would be negative. A line end directly on both sides
  // shows that nothing was put before the text, cut from it or broken into it.
  EXPECT_NE(std::string::npos, screen.find("\r\n" + long_line + "\r\n"));
  EXPECT_FALSE(dir.exists("screen.ans"));
  EXPECT_EQ(
      "linepik: warning: lines.dat: line 1 is 100 bytes long, more than 78: it is not centred and the display wraps "
      "it\n",
      run.err);
}

TEST(Program, UnwritableAnsiScreenStopsBeforeTheMonoScreen) {
  TempDir dir;
  dir.write("LINEPIK.CFG", config("lines.dat", "missing/screen.ans", "screen.txt"));
  dir.write("lines.dat", "A line\r\n");
  dir.write("screen.txt", "old mono");
  const ProgramRun run = run_linepik(dir.path);
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(plain_banner + data_failure, run.out);
  // The old MONO text shows the order: ANSI is tried first, and its failure ends the run.
  EXPECT_EQ("old mono", dir.read("screen.txt"));
  EXPECT_NE(std::string::npos, run.err.find("ANSI screen file missing/screen.ans: No such file or directory\n"));
  EXPECT_TRUE(run.err.starts_with("linepik: cannot ")) << run.err;
}

// Warnings go to standard error, one line each, in the order the run meets
// them; the console and the screens are those of any successful run.
TEST(Program, WarnsOfLikelyMistakesAndRunsAsUsual) {
  TempDir dir;
  dir.write("LINEPIK.CFG", "Hel\nlo\r\nlines.dat\r\nscreen.ans\r\n\r\nMono first\r\nWorld\r\nb.white\r\ncyan\r\n");
  dir.write("lines.dat", "one\ntwo\n");
  const ProgramRun run = run_linepik(dir.path);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(plain_banner + ansi_finished, run.out);
  EXPECT_EQ(
      "linepik: warning: LINEPIK.CFG: lines end in LF alone, which ends no line; convert it with linepik-check "
      "--fix\n"
      "linepik: warning: lines.dat: the file is one line: its lines end in LF alone, which ends no line; convert it "
      "with linepik-check --fix\n",
      run.err);
  EXPECT_EQ(ansi_screen(std::string(35, ' ') + "one\ntwo\n"), dir.read("screen.ans"));  // one line of 8 bytes
}

TEST(Program, ShippedExampleRuns) {
  TempDir dir;
  // The run works on a copy, so its screens do not land among the examples.
  fs::copy(LINEPIK_EXAMPLES, dir.path, fs::copy_options::recursive);
  const ProgramRun run = run_linepik(dir.path);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("", run.err);
  EXPECT_TRUE(run.out.ends_with(done_line + "\n"));
  const std::string mono = dir.read("SCREEN.TXT");
  // The line picked is not known here, so these checks take only what holds for whichever it is.
  EXPECT_EQ(23, std::count(mono.begin(), mono.end(), '\n'));
  EXPECT_TRUE(mono.ends_with(footer + crlf_lines(std::vector<std::string>(8))));
  EXPECT_TRUE(dir.read("SCREEN.ANS").starts_with("\x1b[J\r\n"));
}

// --help or --version as the one argument answers on standard output and
// makes no run: no banner, no screen written. The version is the one the
// checker gives.
TEST(Program, HelpAndVersionAnswerWithoutARun) {
  TempDir dir;
  // A complete set-up, so that screens missing at the end mean no run was made, not that one
  // failed.
  dir.write("LINEPIK.CFG", usual_config);
  dir.write("lines.dat", "A line\r\n");
  const ProgramRun help = run_child(dir.path, [] { exec_linepik("--help"); });
  EXPECT_EQ(0, help.status);
  EXPECT_TRUE(help.out.starts_with("usage: linepik [--help | --version]\n")) << help.out;
  EXPECT_TRUE(help.out.ends_with("\nExit status: 0 the run succeeded (warnings allowed), 1 the run failed.\n"))
      << help.out;
  EXPECT_EQ("", help.err);

  const ProgramRun version = run_child(dir.path, [] { exec_linepik("--version"); });
  const ProgramRun check_version = run_linepik_check(dir.path, {"--version"});
  // Must stop the test on failure: the prefix is 14 characters, and substr(14) below throws on
  // shorter output. From "linepik-check 1.0" it would leave "1.0".
  ASSERT_TRUE(check_version.out.starts_with("linepik-check ")) << check_version.out;
  EXPECT_EQ(0, version.status);
  EXPECT_EQ("linepik " + check_version.out.substr(14), version.out);
  EXPECT_EQ("", version.err);

  EXPECT_FALSE(dir.exists("screen.ans"));
  EXPECT_FALSE(dir.exists("screen.txt"));
}

// Any other argument is ignored, as it always was: the run goes on, and
// says once, last, where it read LINEPIK.CFG from. `linepik DIR`, written
// like the checker's, fails in a directory without one, and both lines
// name the directory it looked in.
TEST(Program, OtherArgumentsAreIgnoredAndSaidToBe) {
  const auto ignored = [](const TempDir& dir) {
    return "linepik: warning: arguments are ignored: a run reads LINEPIK.CFG in the current directory, " +
           dir.path.string() + "; for another directory, cd there first (cd DIR && linepik)\n";
  };
  for (const char* argument : {"-h", "--help=x", "--HELP", "help"}) {
    SCOPED_TRACE(argument);
    TempDir dir;
    dir.write("LINEPIK.CFG", usual_config);
    dir.write("lines.dat", "A line\r\n");
    const ProgramRun run = run_child(dir.path, [argument] { exec_linepik(argument); });
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(plain_banner + both_finished, run.out);
    EXPECT_EQ(ansi_screen(usual_line), dir.read("screen.ans"));
    EXPECT_EQ(ignored(dir), run.err);
  }
  TempDir elsewhere;
  TempDir screens;
  screens.write("LINEPIK.CFG", usual_config);
  screens.write("lines.dat", "A line\r\n");
  const std::string named = screens.path.string();
  const ProgramRun run = run_child(elsewhere.path, [&] { exec_linepik(named.c_str()); });
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(plain_banner + config_failure, run.out);
  EXPECT_EQ("linepik: cannot open LINEPIK.CFG: No such file or directory; looked for in the current directory, " +
                elsewhere.path.string() + "\n" + ignored(elsewhere),
            run.err);
  EXPECT_FALSE(screens.exists("screen.ans"));
}

// The screens are the job, not the console: a run whose standard output
// takes no byte (/dev/full, a closed descriptor) writes both screens and
// exits 0; one that fails still exits 1 and names its cause on standard
// error.
TEST(Program, AConsoleThatCannotBeWrittenFailsNoRun) {
  const auto full_output = [] {
    const int full = ::open("/dev/full", O_WRONLY);
    ::dup2(full, STDOUT_FILENO);
  };
  const auto closed_output = [] { ::close(STDOUT_FILENO); };
  const struct {
    const char* what;
    void (*prelude)();
  } outputs[] = {{"/dev/full", full_output}, {"a closed output", closed_output}};
  for (const auto& output : outputs) {
    SCOPED_TRACE(output.what);
    TempDir dir;
    dir.write("LINEPIK.CFG", usual_config);
    dir.write("lines.dat", "A line\r\n");
    const ProgramRun run = run_child(dir.path, [&] {
      output.prelude();
      exec_linepik();
    });
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("", run.out);
    EXPECT_EQ("", run.err);
    EXPECT_EQ(ansi_screen(usual_line), dir.read("screen.ans"));
    EXPECT_EQ(mono_screen(usual_line), dir.read("screen.txt"));

    TempDir empty;
    const ProgramRun failed = run_child(empty.path, [&] {
      output.prelude();
      exec_linepik();
    });
    EXPECT_EQ(1, failed.status);
    EXPECT_TRUE(failed.err.starts_with("linepik: cannot open LINEPIK.CFG: No such file or directory")) << failed.err;
  }
}

}  // namespace
}  // namespace linepik::testing
