// The terminal console writes these ECMA-48 sequences, nothing else:
//   CSI Ps ; Ps m   SGR: foreground 30-37 or 90-97, background 40-47 or 100-107
//   CSI 0 m         SGR: reset, when the run ends
//   CSI 2 J         ED: erase the whole screen
//   CSI H           CUP: cursor to the top-left cell
#include "run/terminal_console.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

#include "run/cp437.h"

namespace linepik {
namespace {

void write_out(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;  // a console that cannot be written to stops no screen
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
}

// Palette indexes are in text-mode order (blue is 1, red 4); SGR's colour
// numbers run red, green, yellow, blue.
int sgr_colour(int index, int base) {
  constexpr std::array<int, 8> sgr_order{0, 4, 2, 6, 1, 5, 3, 7};
  return (index >= 8 ? base + 60 : base) + sgr_order[static_cast<std::size_t>(index & 7)];
}

int keys_pending() {
  int count = 0;
  if (::ioctl(STDIN_FILENO, FIONREAD, &count) != 0) return 0;
  return count;
}

void sleep_for(std::chrono::nanoseconds span) {
  timespec rest{static_cast<time_t>(span.count() / 1'000'000'000), static_cast<long>(span.count() % 1'000'000'000)};
  while (::nanosleep(&rest, &rest) != 0 && errno == EINTR) {
  }
}

// Waits until the time is up or more input is waiting than at the start:
// a key pressed before the pause does not shorten it, and nothing is read.
void pause_until_key(int seconds, bool keys) {
  using std::chrono::steady_clock;
  const auto end = steady_clock::now() + std::chrono::seconds(seconds);
  int waiting = keys ? keys_pending() : 0;
  constexpr auto step = std::chrono::milliseconds(10);
  for (auto now = steady_clock::now(); now < end; now = steady_clock::now()) {
    if (keys) {
      const int pending = keys_pending();
      if (pending > waiting) return;
      waiting = pending;  // input taken by someone else lowers the mark
    }
    sleep_for(std::min<std::chrono::nanoseconds>(step, end - now));
  }
}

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

void install(int number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  ::sigaction(number, &action, nullptr);
}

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

Console terminal_console(bool keys) {
  Console console;
  console.enter_text_mode = [] {};  // a terminal shows characters already
  console.set_colour = [](int foreground, std::optional<int> background) {
    colours_used = 1;
    std::string sequence = "\x1b[";
    sequence += std::to_string(sgr_colour(foreground, 30));
    if (background) {
      sequence += ';';
      sequence += std::to_string(sgr_colour(*background, 40));
    }
    sequence += 'm';
    write_out(sequence);
  };
  console.clear_screen = [] { write_out("\x1b[2J\x1b[H"); };
  console.write_text = [](std::string_view text) { write_out(cp437_to_utf8(text)); };
  console.end_line = [] { write_out("\n"); };
  console.pause_seconds = [keys](int seconds) { pause_until_key(seconds, keys); };
  return console;
}

Console plain_console() {
  Console console;
  console.enter_text_mode = [] {};
  console.set_colour = [](int, std::optional<int>) {};
  console.clear_screen = [] {};
  console.write_text = [](std::string_view text) { write_out(cp437_to_utf8(text)); };
  console.end_line = [] { write_out("\n"); };
  console.pause_seconds = [](int) {};  // an unattended run never waits
  return console;
}

void prepare_terminal(bool keys) {
  // Handlers first, so that no signal can leave a changed mode behind.
  for (int number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) install(number, on_ending_signal);
  std::atexit(restore_terminal);
  if (!keys || ::tcgetattr(STDIN_FILENO, &saved_modes) != 0) return;
  run_modes = saved_modes;
  run_modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  install(SIGTSTP, on_stop_signal);
  install(SIGCONT, on_continue_signal);
  have_modes = 1;
  apply_run_modes();
}

void restore_terminal() {
  restore_modes_only();
  if (colours_used) {
    static constexpr char reset[] = "\x1b[0m";
    [[maybe_unused]] const ssize_t ignored = ::write(STDOUT_FILENO, reset, sizeof reset - 1);
    colours_used = 0;
  }
}

}  // namespace linepik
