#pragma once

#include <cstdint>

#include "common/platform.h"
#include "windows/console_api.h"

namespace linepik {

// The console when standard output is a Windows console: the palette
// indexes are the console's own 16 attributes, the banner's characters
// written as Unicode. With `keys`, standard input is that console and a key
// pressed during a pause ends it; the key stays in the input buffer.
class WindowsConsole final : public Console {
 public:
  WindowsConsole(ConsoleApi& api, bool keys);
  void enter_text_mode() override {}  // a console shows characters already
  void set_colour(int foreground, std::optional<int> background) override;
  void clear_screen() override;
  void write_text(std::string_view text) override;
  void write_line(std::string_view text) override;
  void pause_seconds(int seconds) override;

 private:
  ConsoleApi& api_;
  bool keys_;
  std::uint16_t attribute_ = 0x07;
};

// The console when standard output is a file or a pipe: byte for byte what
// the POSIX build writes there, the lines alone in UTF-8, each ended by LF;
// no colours, no pauses.
class PlainConsole final : public Console {
 public:
  void enter_text_mode() override {}
  void set_colour(int, std::optional<int>) override {}
  void clear_screen() override {}
  void write_text(std::string_view text) override;
  void write_line(std::string_view text) override;
  void pause_seconds(int) override {}
};

// Standard error, one line a diagnostic, LF-ended as on POSIX: "linepik: "
// and the cause, or "linepik: warning: " and the warning.
class StandardErrorDiagnostics final : public Diagnostics {
 public:
  void line(std::string_view text) override;
  void warning(std::string_view text) override;
};

}  // namespace linepik
