#pragma once

#include <cstdint>

#include "windows/console_api.h"

namespace linepik {

// The console's modes and text attribute for one run: saved, set for the
// run, and restored on every way out: the end of the session, and Ctrl-C,
// Ctrl-Break or the window closing (a console control handler). One session
// at a time.
class ConsoleSession {
 public:
  // `keys`: standard input is the console, whose input mode changes.
  ConsoleSession(ConsoleApi& api, bool keys);
  ~ConsoleSession();
  ConsoleSession(const ConsoleSession&) = delete;
  ConsoleSession& operator=(const ConsoleSession&) = delete;
};

// What the control handler does with an event: restores the console, then
// false, so the system's own handling (ending the process) goes on.
bool on_console_control(std::uint32_t event);

}  // namespace linepik
