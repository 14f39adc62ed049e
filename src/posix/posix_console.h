#pragma once

#include "common/platform.h"
#include "run/plain_console.h"

namespace linepik {

// The console on a terminal on standard output: colours and clearing by
// ECMA-48 sequences, the banner's characters in UTF-8. With `keys`,
// standard input is that terminal and a key press cuts a pause short.
class TerminalConsole final : public Console {
 public:
  TerminalConsole(Output& output, bool keys) : output_(output), lines_(output), keys_(keys) {}
  void enter_text_mode() override {}  // a terminal shows characters already
  void set_colour(int foreground, std::optional<int> background) override;
  void clear_screen() override;
  void write_text(std::string_view text) override;
  void write_line(std::string_view text) override;
  void pause_seconds(int seconds) override;

 private:
  Output& output_;
  PlainConsole lines_;  // text and lines in UTF-8, as a file gets them
  bool keys_;
};

// Standard output and error by write(2): a write that a signal cut short
// goes on, and one the system refuses (a closed pipe) is given up.
class PosixOutput final : public Output {
 public:
  void write_out(std::string_view bytes) override;
  void write_err(std::string_view bytes) override;
};

}  // namespace linepik
