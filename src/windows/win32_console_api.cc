/*
 * Carries out the console interface with direct Win32 calls on two handles taken once, at
 * construction, so later calls keep to the same input and output. A query writes its result only
 * when the system call succeeds. Clearing and writing report nothing and give up quietly when the
 * console refuses them. Input is peeked at and waited on but not read, so pressed keys stay in the
 * buffer.
 */
#include "windows/win32_console_api.h"

#include <windows.h>

#include <algorithm>

namespace linepik {

Win32ConsoleApi::Win32ConsoleApi()
    : input_(::GetStdHandle(STD_INPUT_HANDLE)), output_(::GetStdHandle(STD_OUTPUT_HANDLE)) {}

bool Win32ConsoleApi::get_input_mode(std::uint32_t& mode) {
  DWORD value = 0;
  if (!::GetConsoleMode(input_, &value)) return false;
  mode = value;
  return true;
}

bool Win32ConsoleApi::set_input_mode(std::uint32_t mode) { return ::SetConsoleMode(input_, mode) != 0; }

bool Win32ConsoleApi::get_output_mode(std::uint32_t& mode) {
  DWORD value = 0;
  if (!::GetConsoleMode(output_, &value)) return false;
  mode = value;
  return true;
}

bool Win32ConsoleApi::set_output_mode(std::uint32_t mode) { return ::SetConsoleMode(output_, mode) != 0; }

// WindowsConsole ignores the result and relies on a failure leaving `attribute` alone, which keeps
// its default of 0x07.
bool Win32ConsoleApi::get_attribute(std::uint16_t& attribute) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(output_, &info)) return false;
  attribute = info.wAttributes;
  return true;
}

bool Win32ConsoleApi::set_attribute(std::uint16_t attribute) {
  return ::SetConsoleTextAttribute(output_, attribute) != 0;
}

void Win32ConsoleApi::clear(std::uint16_t attribute) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(output_, &info)) return;
  // The whole screen buffer, not just the visible window: 120 columns by 3000 rows make 360,000
  // cells. A fill runs on from row to row, so one call for each of characters and attributes
  // covers them.
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  const COORD home{0, 0};
  DWORD done = 0;
  ::FillConsoleOutputCharacterW(output_, L' ', cells, home, &done);
  ::FillConsoleOutputAttribute(output_, attribute, cells, home, &done);
  ::SetConsoleCursorPosition(output_, home);
}

void Win32ConsoleApi::write(std::u16string_view text) {
  while (!text.empty()) {
    DWORD done = 0;
    const DWORD size = static_cast<DWORD>(std::min<std::size_t>(text.size(), 4096));
    // Success with nothing written would leave `text` as long as before and loop for ever, so it
    // ends the write too. After a partial write the loop goes on from the first unit not yet
    // written.
    if (!::WriteConsoleW(output_, text.data(), size, &done, nullptr) || done == 0) return;
    text.remove_prefix(done);
  }
}

std::vector<InputEvent> Win32ConsoleApi::peek_input() {
  DWORD count = 0;
  if (!::GetNumberOfConsoleInputEvents(input_, &count) || count == 0) return {};
  std::vector<INPUT_RECORD> records(count);
  DWORD read = 0;
  // The buffer can change after it was counted, so only the `read` records filled in here are
  // translated.
  if (!::PeekConsoleInputW(input_, records.data(), count, &read)) return {};
  std::vector<InputEvent> events;
  events.reserve(read);
  for (DWORD i = 0; i < read; ++i) {
    const INPUT_RECORD& record = records[i];
    if (record.EventType != KEY_EVENT) {
      // Kept, not dropped: the pause compares positions in this list with the length of an earlier
      // one.
      events.push_back(InputEvent::other);
    } else {
      events.push_back(record.Event.KeyEvent.bKeyDown ? InputEvent::key_down : InputEvent::key_up);
    }
  }
  return events;
}

InputWait Win32ConsoleApi::wait_for_input(std::uint32_t milliseconds) {
  // Returns at once while any event is in the buffer, even one already seen, so a caller has to
  // pace itself then.
  switch (::WaitForSingleObject(input_, milliseconds)) {
    case WAIT_OBJECT_0: return InputWait::input;
    case WAIT_TIMEOUT: return InputWait::timeout;
    default: return InputWait::failed;
  }
}

void Win32ConsoleApi::sleep(std::uint32_t milliseconds) { ::Sleep(milliseconds); }

std::uint64_t Win32ConsoleApi::milliseconds_now() { return ::GetTickCount64(); }

}  // namespace linepik
