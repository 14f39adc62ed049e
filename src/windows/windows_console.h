#pragma once

#include <cstdint>
#include <string>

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

// Standard output and error by WriteFile, not the C library: no text-mode
// translation of LF. A write the system refuses (a closed pipe) is given up.
class WindowsOutput final : public Output {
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
