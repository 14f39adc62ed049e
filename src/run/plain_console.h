#pragma once

// The console of a run whose output is a file or a pipe, and the
// diagnostics that every run writes to standard error.

#include "common/platform.h"

namespace linepik {

// The console when standard output is a file or a pipe: the lines alone,
// each ended by LF, in UTF-8; no sequences, no pauses, so an unattended
// run never waits. Every platform writes these same bytes.
class PlainConsole final : public Console {
 public:
  explicit PlainConsole(Output& output) : output_(output) {}
  void enter_text_mode() override {}
  void set_colour(int, std::optional<int>) override {}
  void clear_screen() override {}
  void write_text(std::string_view text) override;
  void write_line(std::string_view text) override;
  void write_lines(std::span<const std::string_view> lines) override;
  void pause_seconds(int) override {}

 private:
  Output& output_;
};

// Standard error, one line a diagnostic, LF-ended: "linepik: " and the
// cause, or "linepik: warning: " and the warning.
class StandardErrorDiagnostics final : public Diagnostics {
 public:
  explicit StandardErrorDiagnostics(Output& output) : output_(output) {}
  void line(std::string_view text) override;
  void warning(std::string_view text) override;

 private:
  Output& output_;
};

}  // namespace linepik
