// Terminal modes for one run, and their restore on every way out.
#include "posix/terminal_session.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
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

// Every signal whose default action ends the process and that a handler
// can catch: the ones the terminal sends (INT, QUIT, HUP), the ones other
// programs send (TERM, USR1, timers, limits), and the faults, which must
// not leave the terminal without echo either.
constexpr int fixed_ending_signals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2,
    SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};

// What each signal did before the session; `caught` marks those the
// session took over.
struct sigaction ending_before[NSIG];
bool caught[NSIG];
constexpr int mode_signals[] = {SIGTSTP, SIGCONT};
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

// A handler returns into code that may be about to read errno: a call
// interrupted by the signal must still see its own EINTR.
class ErrnoRestored {
 public:
  ErrnoRestored() : saved_(errno) {}
  ~ErrnoRestored() { errno = saved_; }
  ErrnoRestored(const ErrnoRestored&) = delete;
  ErrnoRestored& operator=(const ErrnoRestored&) = delete;

 private:
  int saved_;
};

void on_ending_signal(int number) {
  const ErrnoRestored restored;
  restore_terminal();
  raise_default(number);
}

void on_stop_signal(int) {
  const ErrnoRestored restored;
  restore_modes_only();
  raise_default(SIGTSTP);
  // Continued, or never stopped (an orphaned job ignores the stop).
  install(SIGTSTP, on_stop_signal);
  apply_run_modes();
}

void on_continue_signal(int) {
  const ErrnoRestored restored;
  apply_run_modes();
}

// Takes the signal over only where it still has its default action: one
// ignored stays ignored (nohup, a shell's background job, the program's
// own SIGPIPE and SIGXFSZ, which turn a failed write into an error), and
// a handler already there (a sanitizer's) keeps its signal.
void catch_ending(int number) {
  if (number <= 0 || number >= NSIG || caught[number]) return;
  if (::sigaction(number, nullptr, &ending_before[number]) != 0) return;
  if ((ending_before[number].sa_flags & SA_SIGINFO) || ending_before[number].sa_handler != SIG_DFL) return;
  struct sigaction action {};
  action.sa_handler = on_ending_signal;
  sigemptyset(&action.sa_mask);
  caught[number] = ::sigaction(number, &action, nullptr) == 0;
}

}  // namespace

TerminalSession::TerminalSession(bool keys) {
  // Handlers first, so that no signal can leave a changed mode behind.
  for (const int number : fixed_ending_signals) catch_ending(number);
#ifdef SIGRTMIN
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) catch_ending(number);
#endif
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
  for (int number = 1; number < NSIG; ++number) {
    if (caught[number]) ::sigaction(number, &ending_before[number], nullptr);
    caught[number] = false;
  }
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
