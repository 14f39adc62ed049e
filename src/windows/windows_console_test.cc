/*
 * Tests colours, text, pauses and the restoring of modes against a fake console whose clock jumps
 * ahead, so a pause of two seconds takes no real time. Each test makes a fresh fake, drives
 * WindowsConsole or ConsoleSession through it and then checks the fake's public fields. Sessions
 * share one saved state, so a session sits in an inner scope: it ends before the final checks and
 * before the next one begins.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <map>

#include "windows/console_session.h"
#include "windows/windows_console.h"

namespace linepik {
namespace {

// A console on a clock of its own: time moves only when the console waits
// or sleeps, and input events arrive at set times. The fake has no call
// that takes an event from the buffer, so the console cannot read a key.
class FakeConsoleApi final : public ConsoleApi {
 public:
  std::uint64_t now = 1000;
  // Events set for the same time keep the order in which they were added.
  std::multimap<std::uint64_t, InputEvent> arriving;  // at that time, that event
  std::vector<InputEvent> buffer;
  // Quick edit starts on, so the session has something to switch off and put back.
  std::uint32_t input_mode = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_QUICK_EDIT_MODE |
                             ENABLE_EXTENDED_FLAGS;
  // Wrapping at the line end is missing, so the session has to add it.
  std::uint32_t output_mode = ENABLE_PROCESSED_OUTPUT;
  std::uint16_t attribute = 0x1E;  // yellow on blue, the user's own
  std::vector<std::uint16_t> cleared_with;
  std::u16string written;

  // The comma operator assigns first and then yields true: these mode and attribute calls never
  // fail in the fake.
  bool get_input_mode(std::uint32_t& mode) override { return mode = input_mode, true; }
  bool set_input_mode(std::uint32_t mode) override { return input_mode = mode, true; }
  bool get_output_mode(std::uint32_t& mode) override { return mode = output_mode, true; }
  bool set_output_mode(std::uint32_t mode) override { return output_mode = mode, true; }
  bool get_attribute(std::uint16_t& value) override { return value = attribute, true; }
  bool set_attribute(std::uint16_t value) override { return attribute = value, true; }
  void clear(std::uint16_t value) override { cleared_with.push_back(value); }
  void write(std::u16string_view text) override { written += text; }
  std::vector<InputEvent> peek_input() override { return buffer; }

  InputWait wait_for_input(std::uint32_t milliseconds) override {
    // With an empty buffer the clock jumps to the next event if it is due in time, otherwise to
    // the end of the wait. At 1000, a wait of 2000 with an event at 1500 stops at 1500. A buffer
    // that already holds events returns at once and moves no time, like the real handle.
    if (buffer.empty() && !arriving.empty() && arriving.begin()->first <= now + milliseconds) {
      advance_to(arriving.begin()->first);
    } else if (buffer.empty()) {
      advance_to(now + milliseconds);
    }
    return buffer.empty() ? InputWait::timeout : InputWait::input;
  }
  void sleep(std::uint32_t milliseconds) override { advance_to(now + milliseconds); }
  std::uint64_t milliseconds_now() override { return now; }

 private:
  void advance_to(std::uint64_t time) {
    now = time;
    // Everything due by the new time arrives, so one long sleep can deliver several events.
    while (!arriving.empty() && arriving.begin()->first <= now) {
      buffer.push_back(arriving.begin()->second);
      arriving.erase(arriving.begin());
    }
  }
};

TEST(WindowsConsole, PaletteIndexesAreTheConsoleAttributes) {
  FakeConsoleApi api;
  WindowsConsole console(api, true);
  console.set_colour(11, 0);
  EXPECT_EQ(0x0B, api.attribute);
  console.set_colour(5, std::nullopt);  // the background stays black
  EXPECT_EQ(0x05, api.attribute);
  // The background takes the high four bits and the foreground the low four: 4 and 15 give 0x4F.
  // Without a background, the next call keeps the 4 and gives 0x47.
  console.set_colour(15, 4);
  EXPECT_EQ(0x4F, api.attribute);
  console.set_colour(7, std::nullopt);
  EXPECT_EQ(0x47, api.attribute);
}

TEST(WindowsConsole, ForegroundAloneKeepsTheConsolesOwnBackground) {
  FakeConsoleApi api;
  WindowsConsole console(api, true);
  // The constructor read 0x1E from the console, so background 1 stays and only the foreground
  // becomes 7.
  console.set_colour(7, std::nullopt);
  EXPECT_EQ(0x17, api.attribute);
}

TEST(WindowsConsole, ClearsInTheColoursInForce) {
  FakeConsoleApi api;
  WindowsConsole console(api, true);
  console.set_colour(11, 0);
  console.clear_screen();
  EXPECT_EQ(std::vector<std::uint16_t>{0x0B}, api.cleared_with);
}

TEST(WindowsConsole, WritesCodePage437AsUnicode) {
  FakeConsoleApi api;
  WindowsConsole console(api, true);
  console.write_text("  \xC9\xCD\xBB");
  // An empty line writes just the LF, which ends the row write_text began.
  console.write_line("");
  console.write_line("\xB3 x\x82");
  EXPECT_EQ(u"  ╔═╗\n│ xé\n", api.written);
}

struct PauseCase {
  const char* what;
  std::vector<InputEvent> before;                   // in the buffer when the pause begins
  std::vector<std::pair<int, InputEvent>> during;  // milliseconds into the pause, event
  bool keys;
  int lasts_ms;
};

TEST(WindowsConsole, PauseEndsOnlyOnANewKeyDown) {
  using enum InputEvent;
  // Each case pauses for 2000 ms. An event already in the buffer makes the pause look every 10 ms
  // instead of waiting for input, as in the case that ends at 700. Without `keys` it just sleeps,
  // and the key press at 500 is ignored.
  const PauseCase cases[] = {
      {"nothing pressed", {}, {}, true, 2000},
      {"a key pressed", {}, {{500, key_down}}, true, 500},
      {"a key released", {}, {{500, key_up}}, true, 2000},
      {"a mouse or focus event", {}, {{300, other}, {900, other}}, true, 2000},
      {"a key pressed before the pause", {key_down, key_up}, {}, true, 2000},
      {"a key before, another during", {key_down}, {{700, key_down}}, true, 700},
      {"released, then pressed", {}, {{300, key_up}, {900, key_down}}, true, 900},
      {"input not from this console", {}, {{500, key_down}}, false, 2000},
  };
  for (const PauseCase& c : cases) {
    SCOPED_TRACE(c.what);
    FakeConsoleApi api;
    api.buffer = c.before;
    // Taken before the pause, as the times in `during` count from here.
    const std::uint64_t start = api.now;
    for (const auto& [at, event] : c.during) api.arriving.emplace(start + at, event);
    WindowsConsole console(api, c.keys);
    console.pause_seconds(2);
    // A step of slack: the pause looks at a waiting buffer every 10 ms.
    EXPECT_GE(api.now - start, std::uint64_t(c.lasts_ms));
    EXPECT_LE(api.now - start, std::uint64_t(c.lasts_ms) + 10);
  }
}

TEST(ConsoleSession, RestoresModesAndColoursAtTheEnd) {
  FakeConsoleApi api;
  const std::uint32_t input = api.input_mode;
  const std::uint32_t output = api.output_mode;
  {
    const ConsoleSession session(api, true);
    EXPECT_EQ(0u, api.input_mode & ENABLE_QUICK_EDIT_MODE);  // a click cannot hold the run
    EXPECT_NE(0u, api.output_mode & ENABLE_WRAP_AT_EOL_OUTPUT);
    WindowsConsole console(api, true);
    // Changes the attribute from 0x1E to 0x0B, so the last check proves a restore.
    console.set_colour(11, 0);
  }
  EXPECT_EQ(input, api.input_mode);
  EXPECT_EQ(output, api.output_mode);
  EXPECT_EQ(0x1E, api.attribute);
}

TEST(ConsoleSession, ControlEventRestoresOnceAndLetsTheSystemEndTheRun) {
  for (const DWORD event : {CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT}) {
    SCOPED_TRACE(event);
    FakeConsoleApi api;
    const std::uint32_t input = api.input_mode;
    {
      const ConsoleSession session(api, true);
      // The temporary console is gone after this line, but its colour stays: only the session
      // restores.
      WindowsConsole(api, true).set_colour(5, 0);
      // This call restores and clears the pending flag, so the session's destructor finds nothing
      // left to put back and 0x05 survives.
      EXPECT_FALSE(on_console_control(event));
      EXPECT_EQ(input, api.input_mode);
      EXPECT_EQ(0x1E, api.attribute);
      api.attribute = 0x05;  // written after the restore: the end of the session leaves it
    }
    EXPECT_EQ(0x05, api.attribute);
  }
}

TEST(ConsoleSession, LeavesTheInputModeOfAnotherInputAlone) {
  FakeConsoleApi api;
  api.input_mode = 0x1234;
  {
    // With `keys` false the input mode is neither saved nor set, and so not restored either. This
    // is what main passes when standard input is not a console.
    const ConsoleSession session(api, false);
    EXPECT_EQ(0x1234u, api.input_mode);
  }
  EXPECT_EQ(0x1234u, api.input_mode);
}

}  // namespace
}  // namespace linepik
