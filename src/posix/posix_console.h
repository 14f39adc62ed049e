#pragma once

#include "common/platform.h"

namespace linepik {

// The console on a terminal on standard output: colours and clearing by
// ECMA-48 sequences, the banner's characters in UTF-8. With `keys`,
// standard input is that terminal and a key press cuts a pause short.
class TerminalConsole final : public Console {
 public:
  explicit TerminalConsole(bool keys) : keys_(keys) {}
  void enter_text_mode() override {}  // a terminal shows characters already
  void set_colour(int foreground, std::optional<int> background) override;
  void clear_screen() override;
  void write_text(std::string_view text) override;
  void write_line(std::string_view text) override;
  void pause_seconds(int seconds) override;

 private:
  bool keys_;
};

// The console when standard output is a file or a pipe: the lines alone,
// each ended by LF, in UTF-8; no sequences, no pauses, so an unattended
// run never waits.
class PlainConsole final : public Console {
 public:
  void enter_text_mode() override {}
  void set_colour(int, std::optional<int>) override {}
  void clear_screen() override {}
  void write_text(std::string_view text) override;
  void write_line(std::string_view text) override;
  void pause_seconds(int) override {}
};

// Standard error, one line a diagnostic: "linepik: " and the cause, or
// "linepik: warning: " and the warning.
class StandardErrorDiagnostics final : public Diagnostics {
 public:
  void line(std::string_view text) override;
  void warning(std::string_view text) override;
};

}  // namespace linepik
