// build/linepik at a pseudo-terminal: the pauses, the keys that cut them
// short, the terminal's modes and what the terminal is sent.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <termios.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "support/program.h"

namespace linepik::testing {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// A pause may look shorter by the delay of seeing the line before it.
constexpr double slack = 0.5;
// Long enough for a stalled machine; a run never takes this long.
constexpr auto deadline = 30s;

std::string describe(const termios& modes) {
  char flags[64];
  std::snprintf(flags, sizeof flags, "i%x o%x c%x l%x cc", modes.c_iflag, modes.c_oflag, modes.c_cflag,
                modes.c_lflag);
  std::string text = flags;
  for (cc_t c : modes.c_cc) text += ' ' + std::to_string(c);
  return text + " speed " + std::to_string(cfgetispeed(&modes)) + '/' + std::to_string(cfgetospeed(&modes));
}

termios without_line_mode(termios modes) {
  modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  return modes;
}

// What the terminal is sent up to the end of the banner: the colours, the
// clearing, then the banner's lines with the terminal's CR LF.
std::string banner_shown() {
  std::string shown = "\x1b[96;40m\x1b[2J\x1b[H";
  for (char c : plain_banner) shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return shown;
}

// The whole of a successful run with both screens, colours reset at the end.
const std::string run_shown = banner_shown() + "\x1b[37m" + "\x1b[33m" + ansi_finished_line + "\r\n" + "\x1b[35m" +
                              mono_finished_line + "\r\n" + "\x1b[37m\r\n" + done_line + "\r\n" + "\x1b[0m";

void write_fixture(const TempDir& dir) {
  dir.write("LINEPIK.CFG", usual_config);
  dir.write("lines.dat", "A line\r\n");
}

// build/linepik in `directory` with a fresh pseudo-terminal as controlling
// terminal, standard output and error; standard input is that terminal, or
// `input` when given. The test keeps the terminal's own end open, to read
// its modes and the input that nobody read.
class TerminalRun {
 public:
  explicit TerminalRun(fs::path directory, int input = -1) : directory_(std::move(directory)), input_(input) {
    const winsize size{24, 80, 0, 0};
    if (::openpty(&master_, &terminal_, nullptr, nullptr, &size) != 0) ADD_FAILURE() << "no pseudo-terminal";
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(terminal_, F_SETFD, FD_CLOEXEC);
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
  }
  ~TerminalRun() {
    if (child_ > 0 && !ended_) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    ::close(master_);
    ::close(terminal_);
  }
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  // The program starts with this signal ignored, as nohup or a shell's
  // background job starts it.
  void start_ignoring(int number) { ignored_ = number; }

  // A variable set in the program's environment.
  void start_with(std::string name, std::string value) { environment_.emplace_back(std::move(name), std::move(value)); }

  // `argument`, when given, is the program's one argument.
  void start(const char* argument = nullptr) {
    started = Clock::now();
    child_ = ::fork();
    if (child_ == 0) {
      ::setsid();
      ::ioctl(terminal_, TIOCSCTTY, 0);
      ::dup2(input_ >= 0 ? input_ : terminal_, STDIN_FILENO);
      ::dup2(terminal_, STDOUT_FILENO);
      ::dup2(terminal_, STDERR_FILENO);
      const rlimit no_core{0, 0};  // Ctrl-\ must leave no core file behind
      ::setrlimit(RLIMIT_CORE, &no_core);
      // Every signal as a login shell hands them on, whatever the test's
      // own runner inherited.
      for (int number = 1; number < NSIG; ++number) ::signal(number, SIG_DFL);
      if (ignored_ > 0) ::signal(ignored_, SIG_IGN);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      for (const auto& [name, value] : environment_) ::setenv(name.c_str(), value.c_str(), 1);
      if (::chdir(directory_.c_str()) != 0) ::_exit(126);
      exec_linepik(argument);
    }
  }

  // Keys as a user types them at the terminal.
  void type(const std::string& keys) const {
    if (::write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) ADD_FAILURE() << "type";
  }

  // When `text` was seen, next after everything waited for so far.
  Clock::time_point wait_for(const std::string& text) {
    const auto give_up = Clock::now() + deadline;
    for (;;) {
      const std::size_t at = shown_.find(text, seen_);
      if (at != std::string::npos) {
        seen_ = at + text.size();
        return last_read_;
      }
      if (ended_ || Clock::now() > give_up) {
        ADD_FAILURE() << "never shown: " << text;
        return Clock::now();
      }
      read_some(10ms);
    }
  }

  // The wait status; `ended` is when the program was seen to end.
  int wait_end() {
    const auto give_up = Clock::now() + deadline;
    while (!ended_ && Clock::now() < give_up) read_some(10ms);
    if (!ended_) {
      ADD_FAILURE() << "the program did not end";
      ::kill(child_, SIGKILL);
      return -1;
    }
    while (read_some(100ms)) {
    }
    return status_;
  }

  termios modes() const {
    termios modes{};
    ::tcgetattr(terminal_, &modes);
    return modes;
  }

  // The input still waiting at the terminal, as the next reader gets it.
  std::string unread_input() const {
    std::string input;
    char block[256];
    pollfd ready{terminal_, POLLIN, 0};
    while (::poll(&ready, 1, 100) == 1) {
      const ssize_t count = ::read(terminal_, block, sizeof block);
      if (count <= 0) break;
      input.append(block, static_cast<std::size_t>(count));
    }
    return input;
  }

  pid_t pid() const { return child_; }
  const std::string& shown() const { return shown_; }

  Clock::time_point started;
  Clock::time_point ended;

 private:
  // Takes what the terminal was sent within `wait`, and notices the end.
  bool read_some(std::chrono::milliseconds wait) {
    bool got = false;
    pollfd ready{master_, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(wait.count())) == 1) {
      char block[4096];
      for (ssize_t count; (count = ::read(master_, block, sizeof block)) > 0;) {
        shown_.append(block, static_cast<std::size_t>(count));
        got = true;
      }
      last_read_ = Clock::now();
    }
    if (!ended_ && child_ > 0 && ::waitpid(child_, &status_, WNOHANG) == child_) {
      ended = Clock::now();
      ended_ = true;
    }
    return got;
  }

  fs::path directory_;
  int input_;
  int ignored_ = 0;
  std::vector<std::pair<std::string, std::string>> environment_;
  int master_ = -1;
  int terminal_ = -1;
  pid_t child_ = -1;
  bool ended_ = false;
  int status_ = -1;
  std::string shown_;
  std::size_t seen_ = 0;
  Clock::time_point last_read_;
};

// --help at a terminal makes no run: the usage alone, sent as it is, with
// no colour, no clearing and the terminal's modes never changed.
TEST(Terminal, HelpTouchesNeitherTheScreenNorTheModes) {
  TempDir dir;
  write_fixture(dir);
  TerminalRun run(dir.path);
  const termios before = run.modes();
  run.start("--help");
  const int status = run.wait_end();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(run.shown().starts_with("usage: linepik [--help | --version]\r\n")) << run.shown();
  EXPECT_TRUE(run.shown().ends_with("1 the run failed.\r\n")) << run.shown();
  EXPECT_EQ(std::string::npos, run.shown().find('\x1b')) << run.shown();
  EXPECT_EQ(describe(before), describe(run.modes()));
  EXPECT_FALSE(dir.exists("screen.ans"));
  EXPECT_FALSE(dir.exists("screen.txt"));
}

// Two runs side by side: keys seen on one, standard input a pipe on the
// other; neither has a key pressed, both pause by time.
TEST(Terminal, PausesRunTheirTimeWithoutAKey) {
  TempDir dir;
  write_fixture(dir);
  int pipe_ends[2];
  ASSERT_EQ(0, ::pipe2(pipe_ends, O_CLOEXEC | O_NONBLOCK));
  TerminalRun keys(dir.path);
  TerminalRun no_keys(dir.path, pipe_ends[0]);
  const termios before = keys.modes();

  keys.start();
  no_keys.start();
  auto no_keys_status = std::async(std::launch::async, [&] { return no_keys.wait_end(); });

  // The modes are set before the banner is written.
  const auto banner = keys.wait_for("Ver. 2.0U");
  EXPECT_EQ(describe(without_line_mode(before)), describe(keys.modes()));
  EXPECT_EQ(describe(before), describe(no_keys.modes()));
  // Bytes on a standard input that is no terminal are no key press.
  ASSERT_EQ(3, ::write(pipe_ends[1], "abc", 3));
  const auto ansi = keys.wait_for("ANSI screen finished");
  const auto mono = keys.wait_for("MONO screen finished");
  const auto done = keys.wait_for("DONE");
  const int status = keys.wait_end();

  EXPECT_GE(seconds(keys.started, ansi), 1.0);
  EXPECT_GE(seconds(banner, ansi), 1.0 - slack);
  EXPECT_GE(seconds(ansi, mono), 2.0 - slack);
  EXPECT_GE(seconds(mono, done), 2.0 - slack);
  EXPECT_GE(seconds(done, keys.ended), 3.0 - slack);
  EXPECT_GE(seconds(keys.started, keys.ended), 8.0);
  EXPECT_LE(seconds(keys.started, keys.ended), 20.0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(run_shown, keys.shown());
  EXPECT_EQ(describe(before), describe(keys.modes()));

  const int no_keys_end = no_keys_status.get();
  EXPECT_GE(seconds(no_keys.started, no_keys.ended), 8.0);
  EXPECT_LE(seconds(no_keys.started, no_keys.ended), 20.0);
  EXPECT_TRUE(WIFEXITED(no_keys_end) && WEXITSTATUS(no_keys_end) == 0) << no_keys_end;
  EXPECT_EQ(run_shown, no_keys.shown());
  EXPECT_EQ(describe(before), describe(no_keys.modes()));
  char left[8] = {};
  EXPECT_EQ(3, ::read(pipe_ends[0], left, sizeof left));
  EXPECT_STREQ("abc", left);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

// At a terminal the diagnostics share the screen with the console: the
// cause of a failure stands below the message, which keeps its place after
// the banner's empty line (row 10), and warnings follow the last console
// line; both come before the final pause.
TEST(Terminal, CausesAndWarningsComeAfterTheConsoleLines) {
  TempDir failing_dir;
  TempDir warning_dir;
  write_fixture(warning_dir);
  warning_dir.write("lines.dat", std::string(79, 'x') + "\r\n");
  TerminalRun failing(failing_dir.path);
  TerminalRun warning(warning_dir.path);
  failing.start();
  warning.start();
  auto failing_pause = std::async(std::launch::async, [&] {
    const auto cause = failing.wait_for("linepik: cannot open");
    const int status = failing.wait_end();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    return seconds(cause, failing.ended);
  });

  const auto said = warning.wait_for("linepik: warning: ");
  EXPECT_EQ(0, warning.wait_end());
  EXPECT_GE(seconds(said, warning.ended), 3.0 - slack);
  const std::string warning_line =
      "linepik: warning: lines.dat: line 1 is 79 bytes long, more than 78: it is not centred and the display wraps "
      "it\r\n";
  const std::string reset = "\x1b[0m";
  EXPECT_EQ(run_shown.substr(0, run_shown.size() - reset.size()) + warning_line + reset, warning.shown());

  EXPECT_GE(failing_pause.get(), 3.0 - slack);
  EXPECT_EQ(banner_shown() + "\x1b[37m" + crlf_lines(config_failure_lines) +
                "linepik: cannot open LINEPIK.CFG: No such file or directory; looked for in the current directory, " +
                failing_dir.path.string() + "\r\n\x1b[0m",
            failing.shown());
  EXPECT_GE(seconds(failing.started, failing.ended), 3.0);
}

// q is typed before the run, w once the ANSI line is shown, j once DONE
// is: a key already waiting shortens no pause, and none is read or echoed.
// That a key pressed in a pause ends it is held, in counted steps, by
// PauseUntilKey (src/posix/posix_console_test.cc): here no bound depends on
// how fast the machine runs the program, only on the pauses' least length.
TEST(Terminal, KeysCutPausesShortAndStayPending) {
  TempDir dir;
  write_fixture(dir);
  TerminalRun run(dir.path);
  const termios before = run.modes();
  run.type("q");
  run.wait_for("q");  // the terminal echoes it: the run has not begun
  run.start();

  const auto ansi = run.wait_for("ANSI screen finished");
  EXPECT_GE(seconds(run.started, ansi), 1.0);  // q waited before the first pause: it ran whole
  run.type("w");
  const auto mono = run.wait_for("MONO screen finished");
  const auto done = run.wait_for("DONE");
  EXPECT_GE(seconds(mono, done), 2.0 - slack);  // w waited before this pause: it ran whole
  run.type("j");
  const int status = run.wait_end();

  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ("q" + run_shown, run.shown());
  EXPECT_EQ(describe(before), describe(run.modes()));
  EXPECT_EQ("qwj", run.unread_input());
}

// What the program sent the terminal. The emulator of a cross build adds
// a note of its own when a signal that dumps core ends the program (it
// writes no core file when the limit is 0, but says "core dumped").
std::string without_emulator_note(std::string shown) {
  const std::size_t note = shown.rfind("qemu: uncaught target signal ");
  if (LINEPIK_EMULATED && note != std::string::npos) shown.erase(note);
  return shown;
}

struct Ending {
  const char* what;
  int signal;
  const char* key = nullptr;  // typed at the terminal; nullptr: sent by kill
};

// Every signal whose default action ends the process, and that a program
// can catch, ends the run with the terminal's modes as they were.
TEST(Terminal, EndingSignalRestoresTheModes) {
  std::vector<Ending> endings = {
      {"SIGTERM", SIGTERM},     {"SIGHUP", SIGHUP},   {"Ctrl-C", SIGINT, "\x03"}, {"Ctrl-\\", SIGQUIT, "\x1c"},
      {"SIGUSR1", SIGUSR1},     {"SIGUSR2", SIGUSR2}, {"SIGALRM", SIGALRM},     {"SIGVTALRM", SIGVTALRM},
      {"SIGPROF", SIGPROF},     {"SIGXCPU", SIGXCPU}, {"SIGPOLL", SIGPOLL},     {"SIGSYS", SIGSYS},
      {"SIGABRT", SIGABRT},     {"SIGILL", SIGILL},   {"SIGTRAP", SIGTRAP},     {"SIGSTKFLT", SIGSTKFLT},
      {"SIGPWR", SIGPWR},
  };
  // The sanitizer's own handlers report these faults; it keeps them.
  if (!LINEPIK_SANITIZED) {
    endings.insert(endings.end(), {{"SIGSEGV", SIGSEGV}, {"SIGBUS", SIGBUS}, {"SIGFPE", SIGFPE}});
  }
  // The emulator of a cross build keeps some real-time signals for itself.
  if (!LINEPIK_EMULATED) {
    endings.insert(endings.end(), {{"SIGRTMIN", SIGRTMIN}, {"SIGRTMIN+1", SIGRTMIN + 1}, {"SIGRTMAX", SIGRTMAX}});
  }
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.what);
    TempDir dir;
    write_fixture(dir);
    TerminalRun run(dir.path);
    const termios before = run.modes();
    run.start();
    run.wait_for("Ver. 2.0U");
    EXPECT_EQ(describe(without_line_mode(before)), describe(run.modes()));
    // Into the first pause: the run sleeps only in a pause. A fixed delay
    // could pass the pause's end on a slow machine.
    EXPECT_TRUE(wait_for_event([&] { return process_state(run.pid()) == 'S'; }));
    if (ending.key) {
      run.type(ending.key);
    } else {
      ::kill(run.pid(), ending.signal);
    }
    const int status = run.wait_end();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == ending.signal) << status;
    EXPECT_EQ(describe(before), describe(run.modes()));
    EXPECT_EQ(banner_shown() + "\x1b[37m\x1b[0m", without_emulator_note(run.shown()));
  }
}

// Signals the run must outlive: SIGPIPE and SIGXFSZ, which the program
// ignores so that a write to a closed pipe or past a size limit fails as
// an error, and a hang-up that nohup had ignored. Each run goes on to its
// end, all of it shown, and leaves the modes as they were.
TEST(Terminal, IgnoredSignalsLeaveTheRunGoing) {
  const struct {
    const char* what;
    int signal;
    bool ignored_at_start;
  } cases[] = {
      {"SIGPIPE", SIGPIPE, false},
      {"SIGXFSZ", SIGXFSZ, false},
      {"SIGHUP under nohup", SIGHUP, true},
  };
  std::vector<TempDir> dirs(std::size(cases));
  std::vector<std::unique_ptr<TerminalRun>> runs;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    write_fixture(dirs[i]);
    runs.push_back(std::make_unique<TerminalRun>(dirs[i].path));
    if (cases[i].ignored_at_start) runs[i]->start_ignoring(cases[i].signal);
  }
  std::vector<termios> before;
  before.reserve(runs.size());
  for (const auto& run : runs) before.push_back(run->modes());
  std::vector<std::future<int>> ends;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ends.push_back(std::async(std::launch::async, [&, i] {
      TerminalRun& run = *runs[i];
      run.start();
      run.wait_for("Ver. 2.0U");
      EXPECT_TRUE(wait_for_event([&] { return process_state(run.pid()) == 'S'; }));  // into the first pause
      ::kill(run.pid(), cases[i].signal);
      return run.wait_end();
    }));
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const int status = ends[i].get();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(run_shown, runs[i]->shown());
    EXPECT_EQ(describe(before[i]), describe(runs[i]->modes()));
  }
}

// A clock that stands still, the steady clock too (libfaketime freezes
// both): the draw of the one-line file waits its 10 s for the clock and
// fails, and the pause after the message still ends, counted in sleeps.
TEST(Terminal, AClockThatStandsStillEndsTheRunWithItsPauses) {
  if (std::string(LINEPIK_FAKETIME).empty()) GTEST_SKIP() << "no libfaketime (Debian's faketime)";
  if (LINEPIK_STATIC_PROGRAM || LINEPIK_EMULATED || LINEPIK_SANITIZED) {
    GTEST_SKIP() << "libfaketime is preloaded only into a dynamic, native program without sanitizers";
  }
  TempDir dir;
  write_fixture(dir);
  TerminalRun run(dir.path);
  run.start_with("LD_PRELOAD", LINEPIK_FAKETIME);
  run.start_with("FAKETIME", "2024-01-01 06:00:00");
  run.start();
  run.wait_for("Cannot open .DAT file.");
  run.wait_for("the system clock stood still");
  const int status = run.wait_end();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(std::string::npos, run.shown().find("DONE")) << run.shown();
}

}  // namespace
}  // namespace linepik::testing
