#include "windows/console_session.h"

#include <windows.h>

#include <atomic>

namespace linepik {
namespace {

// What the restore needs; the control handler runs on a thread of its own.
struct Saved {
  ConsoleApi* api = nullptr;
  bool input = false;
  bool output = false;
  bool attribute = false;
  std::uint32_t input_mode = 0;
  std::uint32_t output_mode = 0;
  std::uint16_t text_attribute = 0;
};
Saved saved;
std::atomic<bool> pending{false};  // saved holds state not yet put back

void restore_console() {
  if (!pending.exchange(false)) return;
  if (saved.attribute) saved.api->set_attribute(saved.text_attribute);
  if (saved.output) saved.api->set_output_mode(saved.output_mode);
  if (saved.input) saved.api->set_input_mode(saved.input_mode);
}

BOOL WINAPI control_handler(DWORD event) { return on_console_control(event) ? TRUE : FALSE; }

}  // namespace

// Quick edit off: a click in the window would otherwise hold every write,
// and an unattended run with it. Line ends and wrapping as the lines need.
ConsoleSession::ConsoleSession(ConsoleApi& api, bool keys) {
  saved = Saved{&api};
  saved.attribute = api.get_attribute(saved.text_attribute);
  saved.output = api.get_output_mode(saved.output_mode);
  saved.input = keys && api.get_input_mode(saved.input_mode);
  pending = true;
  // The handler first, so that no event can leave a changed mode behind.
  ::SetConsoleCtrlHandler(control_handler, TRUE);
  if (saved.output) api.set_output_mode(saved.output_mode | ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT);
  if (saved.input) api.set_input_mode((saved.input_mode | ENABLE_EXTENDED_FLAGS) & ~DWORD{ENABLE_QUICK_EDIT_MODE});
}

ConsoleSession::~ConsoleSession() {
  restore_console();
  ::SetConsoleCtrlHandler(control_handler, FALSE);
}

bool on_console_control(std::uint32_t) {
  restore_console();
  return false;
}

}  // namespace linepik
