// The terminal console writes these ECMA-48 sequences, nothing else:
//   CSI Ps ; Ps m   SGR: foreground 30-37 or 90-97, background 40-47 or 100-107
//   CSI 0 m         SGR: reset, when the run ends (terminal_session.cc)
//   CSI 2 J         ED: erase the whole screen
//   CSI H           CUP: cursor to the top-left cell
#include "posix/posix_console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <string>

#include "posix/posix_clock.h"
#include "posix/terminal_session.h"

namespace linepik {
namespace {

// The first reason a write was given up goes to `failure`; the strerror
// text is the C library's own, allocated only once a write has failed.
void write_best_effort(int fd, std::string_view bytes, std::string& failure) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {  // a console that cannot be written to stops no screen
      if (failure.empty()) {
        try {
          failure = count < 0 ? std::strerror(errno) : "the system took no byte";
        } catch (const std::bad_alloc&) {  // the run goes on without the reason
        }
      }
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
}

// Palette indexes are in text-mode order (blue is 1, red 4); SGR's colour
// numbers run red, green, yellow, blue.
int sgr_colour(int index, int base) {
  constexpr std::array<int, 8> sgr_order{0, 4, 2, 6, 1, 5, 3, 7};
  return (index >= 8 ? base + 60 : base) + sgr_order[static_cast<std::size_t>(index & 7)];
}

}  // namespace

int keys_pending(int fd) {
  int count = 0;
  if (::ioctl(fd, FIONREAD, &count) != 0) return 0;
  return count;
}

void pause_until_key(int seconds, bool keys, const PauseCalls& calls) {
  StepWait wait(std::chrono::seconds(seconds), calls.now());
  int waiting = keys ? calls.keys_pending() : 0;
  for (auto step = wait.next_step(calls.now()); step.count() > 0; step = wait.next_step(calls.now())) {
    if (keys) {
      const int pending = calls.keys_pending();
      if (pending > waiting) return;
      waiting = pending;  // input taken by someone else lowers the mark
    }
    calls.sleep(step);
    wait.count(step);
  }
}

void TerminalConsole::set_colour(int foreground, std::optional<int> background) {
  note_colours_used();
  std::string sequence = "\x1b[";
  sequence += std::to_string(sgr_colour(foreground, 30));
  if (background) {
    sequence += ';';
    sequence += std::to_string(sgr_colour(*background, 40));
  }
  sequence += 'm';
  output_.write_out(sequence);
}

void TerminalConsole::clear_screen() { output_.write_out("\x1b[2J\x1b[H"); }

void TerminalConsole::write_text(std::string_view text) { lines_.write_text(text); }

void TerminalConsole::write_line(std::string_view text) { lines_.write_line(text); }

void TerminalConsole::write_lines(std::span<const std::string_view> lines) { lines_.write_lines(lines); }

PauseCalls system_pause_calls() {
  return {[] { return keys_pending(STDIN_FILENO); }, [] { return std::chrono::steady_clock::now(); },
          [](std::chrono::milliseconds step) { sleep_for(step); }};
}

void TerminalConsole::pause_seconds(int seconds) { pause_until_key(seconds, keys_, pauses_); }

void PosixOutput::write_out(std::string_view bytes) { write_best_effort(STDOUT_FILENO, bytes, out_failure_); }

void PosixOutput::write_err(std::string_view bytes) { write_best_effort(STDERR_FILENO, bytes, err_failure_); }

}  // namespace linepik
