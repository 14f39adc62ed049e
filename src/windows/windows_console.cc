#include "windows/windows_console.h"

#include <windows.h>

#include <algorithm>
#include <new>
#include <string>

#include "common/cp437.h"
#include "windows/windows_files.h"

namespace linepik {
namespace {

// WriteFile, not the C library: no text-mode translation of LF. The first
// reason a write was given up goes to `failure`.
void write_best_effort(DWORD which, std::string_view bytes, std::string& failure) {
  const HANDLE handle = ::GetStdHandle(which);
  while (!bytes.empty()) {
    DWORD done = 0;
    const DWORD size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
    // A console that cannot be written to stops no screen.
    const bool written = ::WriteFile(handle, bytes.data(), size, &done, nullptr) != 0;
    if (!written || done == 0) {
      const DWORD code = written ? ERROR_WRITE_FAULT : ::GetLastError();
      if (failure.empty()) {
        try {
          failure = windows_reason(code);
        } catch (const std::bad_alloc&) {  // the run goes on without the reason
        }
      }
      return;
    }
    bytes.remove_prefix(done);
  }
}

// The console input handle stays signalled while any event waits in the
// buffer: with events there, a pause looks again after this step.
constexpr std::uint32_t step_ms = 10;

std::uint32_t left_until(ConsoleApi& api, std::uint64_t end) {
  const std::uint64_t now = api.milliseconds_now();
  return now >= end ? 0 : static_cast<std::uint32_t>(std::min<std::uint64_t>(end - now, 0xFFFF'FFFE));
}

// Waits until the time is up or a key-down event arrives that was not in
// the buffer when the pause began; nothing is read from the buffer.
void pause_until_key(ConsoleApi& api, int seconds, bool keys) {
  const std::uint64_t end = api.milliseconds_now() + static_cast<std::uint64_t>(seconds) * 1000;
  if (!keys) {
    for (std::uint32_t left = left_until(api, end); left > 0; left = left_until(api, end)) api.sleep(left);
    return;
  }
  std::size_t seen = api.peek_input().size();
  for (std::uint32_t left = left_until(api, end); left > 0; left = left_until(api, end)) {
    const InputWait woke = seen > 0 ? InputWait::failed : api.wait_for_input(left);
    if (woke == InputWait::failed) api.sleep(std::min(step_ms, left));
    const std::vector<InputEvent> events = api.peek_input();
    for (std::size_t i = seen; i < events.size(); ++i) {
      if (events[i] == InputEvent::key_down) return;
    }
    // A wake-up with nothing to show must not turn into a busy loop.
    if (woke == InputWait::input && events.empty()) api.sleep(std::min(step_ms, left));
    seen = events.size();  // events taken by someone else lower the mark
  }
}

}  // namespace

WindowsConsole::WindowsConsole(ConsoleApi& api, bool keys) : api_(api), keys_(keys) {
  api_.get_attribute(attribute_);
}

void WindowsConsole::set_colour(int foreground, std::optional<int> background) {
  const int back = background ? *background : (attribute_ >> 4) & 0x0F;
  attribute_ = static_cast<std::uint16_t>((foreground & 0x0F) | ((back & 0x0F) << 4));
  api_.set_attribute(attribute_);
}

void WindowsConsole::clear_screen() { api_.clear(attribute_); }

void WindowsConsole::write_text(std::string_view text) { api_.write(cp437_to_utf16(text)); }

// LF under the console's processed output mode ends the line.
void WindowsConsole::write_line(std::string_view text) { api_.write(cp437_to_utf16(text) + u'\n'); }

void WindowsConsole::pause_seconds(int seconds) { pause_until_key(api_, seconds, keys_); }

void WindowsOutput::write_out(std::string_view bytes) { write_best_effort(STD_OUTPUT_HANDLE, bytes, out_failure_); }

void WindowsOutput::write_err(std::string_view bytes) { write_best_effort(STD_ERROR_HANDLE, bytes, err_failure_); }

}  // namespace linepik
