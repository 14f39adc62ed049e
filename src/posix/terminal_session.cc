// Terminal modes for one run, and their restore on every way out.
#include "posix/terminal_session.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <iterator>

namespace linepik {
namespace {

// What restore_terminal needs, set up before the mode changes.
termios saved_modes{};
termios run_modes{};
volatile sig_atomic_t have_modes = 0;     // saved_modes holds the terminal's own modes
volatile sig_atomic_t modes_applied = 0;  // the terminal is in run_modes now
volatile sig_atomic_t colours_used = 0;

// A run in the background leaves the modes to the job in the foreground.
bool in_foreground() {
  const pid_t group = ::tcgetpgrp(STDIN_FILENO);
  return group == -1 || group == ::getpgrp();  // -1: not our controlling terminal
}

// TCSANOW: flushing would take keys meant for the shell. SIGTTOU blocked:
// restoring from the background must not stop the run.
bool set_modes(const termios& modes) {
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  ::sigprocmask(SIG_BLOCK, &ttou, &old);
  const bool done = ::tcsetattr(STDIN_FILENO, TCSANOW, &modes) == 0;
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  return done;
}

void apply_run_modes() {
  if (have_modes && in_foreground() && set_modes(run_modes)) modes_applied = 1;
}

void restore_modes_only() {
  if (modes_applied) set_modes(saved_modes);
  modes_applied = 0;
}

void install(int number, void (*handler)(int), struct sigaction* old = nullptr) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  ::sigaction(number, &action, old);
}

// The signals the session handles, and what they did before it.
constexpr int ending_signals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr int mode_signals[] = {SIGTSTP, SIGCONT};
struct sigaction ending_before[std::size(ending_signals)];
struct sigaction modes_before[std::size(mode_signals)];

// The signal is blocked while its handler runs; unblocked, the default
// action happens inside raise.
void raise_default(int number) {
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  ::signal(number, SIG_DFL);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(number);
}

void on_ending_signal(int number) {
  restore_terminal();
  raise_default(number);
}

void on_stop_signal(int) {
  restore_modes_only();
  raise_default(SIGTSTP);
  // Continued, or never stopped (an orphaned job ignores the stop).
  install(SIGTSTP, on_stop_signal);
  apply_run_modes();
}

void on_continue_signal(int) { apply_run_modes(); }

}  // namespace

TerminalSession::TerminalSession(bool keys) {
  // Handlers first, so that no signal can leave a changed mode behind.
  for (std::size_t i = 0; i < std::size(ending_signals); ++i) {
    install(ending_signals[i], on_ending_signal, &ending_before[i]);
  }
  static const bool hooked = std::atexit(restore_terminal) == 0;
  (void)hooked;
  if (!keys || ::tcgetattr(STDIN_FILENO, &saved_modes) != 0) return;
  run_modes = saved_modes;
  run_modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  install(SIGTSTP, on_stop_signal, &modes_before[0]);
  install(SIGCONT, on_continue_signal, &modes_before[1]);
  have_modes = 1;
  apply_run_modes();
}

// Restored first, then the handlers put back as they were.
TerminalSession::~TerminalSession() {
  restore_terminal();
  if (have_modes) {
    for (std::size_t i = 0; i < std::size(mode_signals); ++i) ::sigaction(mode_signals[i], &modes_before[i], nullptr);
    have_modes = 0;
  }
  for (std::size_t i = 0; i < std::size(ending_signals); ++i) ::sigaction(ending_signals[i], &ending_before[i], nullptr);
}

void note_colours_used() { colours_used = 1; }

void restore_terminal() {
  restore_modes_only();
  if (colours_used) {
    static constexpr char reset[] = "\x1b[0m";
    [[maybe_unused]] const ssize_t ignored = ::write(STDOUT_FILENO, reset, sizeof reset - 1);
    colours_used = 0;
  }
}

}  // namespace linepik
