#pragma once

#include <chrono>
#include <functional>
#include <utility>

#include "common/platform.h"
#include "run/plain_console.h"

namespace linepik {

// What a pause asks of the system: how many bytes of input wait unread,
// the steady clock, and a sleep of one step.
struct PauseCalls {
  std::function<int()> keys_pending;
  std::function<std::chrono::steady_clock::time_point()> now;
  std::function<void(std::chrono::milliseconds)> sleep;
};

// Waits `seconds` in StepWait's steps, or, with `keys`, until more input
// waits than at the start: a key pressed before the pause does not shorten
// it, and nothing is read.
void pause_until_key(int seconds, bool keys, const PauseCalls& calls);

// The bytes of input that wait unread on `fd`; 0 when it cannot say.
int keys_pending(int fd);

// The system's calls for a pause: standard input, the steady clock, a
// sleep that a signal does not cut short.
PauseCalls system_pause_calls();

// The console on a terminal on standard output: colours and clearing by
// ECMA-48 sequences, the banner's characters in UTF-8. With `keys`,
// standard input is that terminal and a key press cuts a pause short.
class TerminalConsole final : public Console {
 public:
  TerminalConsole(Output& output, bool keys, PauseCalls pauses = system_pause_calls())
      : output_(output), lines_(output), keys_(keys), pauses_(std::move(pauses)) {}
  void enter_text_mode() override {}  // a terminal shows characters already
  void set_colour(int foreground, std::optional<int> background) override;
  void clear_screen() override;
  void write_text(std::string_view text) override;
  void write_line(std::string_view text) override;
  void write_lines(std::span<const std::string_view> lines) override;
  void pause_seconds(int seconds) override;

 private:
  Output& output_;
  PlainConsole lines_;  // text and lines in UTF-8, as a file gets them
  bool keys_;
  PauseCalls pauses_;
};

// Standard output and error by write(2): a write that a signal cut short
// goes on, and one the system refuses (a closed pipe) is given up.
class PosixOutput final : public Output {
 public:
  void write_out(std::string_view bytes) override;
  void write_err(std::string_view bytes) override;
  std::string out_failure() const override { return out_failure_; }
  std::string err_failure() const override { return err_failure_; }

 private:
  std::string out_failure_;
  std::string err_failure_;
};

}  // namespace linepik
