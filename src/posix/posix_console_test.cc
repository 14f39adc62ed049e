// A console's pause through the calls it makes: the steps it sleeps are
// counted and the clock stands still, so no bound depends on how fast the
// machine runs.
#include "posix/posix_console.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "support/fake_output.h"

namespace linepik {
namespace {

using std::chrono::milliseconds;

// The calls of one pause: `pending[k]` is what the k-th look at the input
// finds, the last one again after that; every step slept is recorded.
struct CountedPause {
  std::vector<int> pending;
  std::size_t looks = 0;
  std::vector<milliseconds> slept;
  PauseCalls calls() {
    return {[this] { return pending[std::min(looks++, pending.size() - 1)]; },
            [] { return std::chrono::steady_clock::time_point{}; },
            [this](milliseconds step) { slept.push_back(step); }};
  }
};

TEST(PauseUntilKey, EndsWhenMoreInputWaitsThanAtItsStart) {
  const struct {
    const char* what;
    bool keys;
    std::vector<int> pending;
    std::size_t steps;  // of 10 ms
  } cases[] = {
      {"no key: the whole pause", true, {0}, 200},
      {"a key waiting before the pause shortens none", true, {1}, 200},
      {"a key after five steps ends it", true, {0, 0, 0, 0, 0, 0, 1}, 5},
      {"a key over one already waiting ends it", true, {1, 1, 1, 2}, 2},
      {"input another program took lowers the mark", true, {1, 1, 0, 0, 1}, 3},
      {"without keys, the whole pause", false, {0, 1}, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CountedPause pause;
    pause.pending = c.pending;
    pause_until_key(2, c.keys, pause.calls());
    EXPECT_EQ(std::vector<milliseconds>(c.steps, milliseconds(10)), pause.slept);
    if (!c.keys) {
      EXPECT_EQ(0u, pause.looks);
    }
  }
}

// The terminal console's pauses are those: with keys, a key ends one; a
// console without (standard input is no terminal) never looks at the input.
TEST(PauseUntilKey, TheTerminalConsolesPausesWithAndWithoutKeys) {
  for (const bool keys : {true, false}) {
    SCOPED_TRACE(keys);
    CountedPause pause;
    pause.pending = {0, 0, 1};
    FakeOutput output;
    TerminalConsole console(output, keys, pause.calls());
    console.pause_seconds(3);
    EXPECT_EQ(keys ? 1u : 300u, pause.slept.size());
    EXPECT_EQ(keys ? 3u : 0u, pause.looks);
  }
}

// On a terminal: a key typed during the pause ends it at the next look,
// and stays unread, as does one typed before it.
TEST(PauseUntilKey, AKeyAtATerminalEndsItAndStaysUnread) {
  int typing = -1;
  int terminal = -1;
  ASSERT_EQ(0, ::openpty(&typing, &terminal, nullptr, nullptr, nullptr));
  termios modes{};
  ASSERT_EQ(0, ::tcgetattr(terminal, &modes));
  ::cfmakeraw(&modes);  // as a run's session sets it: each byte waits by itself
  ASSERT_EQ(0, ::tcsetattr(terminal, TCSANOW, &modes));
  // Typed bytes reach the terminal's side a little later: typing waits
  // until `waiting` bytes have.
  const auto type = [&](const char* key, int waiting) {
    ASSERT_EQ(1, ::write(typing, key, 1));
    while (keys_pending(terminal) < waiting) std::this_thread::yield();
  };
  type("q", 1);
  std::vector<milliseconds> slept;
  pause_until_key(2, true,
                  {[&] { return keys_pending(terminal); }, [] { return std::chrono::steady_clock::time_point{}; },
                   [&](milliseconds step) {
                     slept.push_back(step);
                     if (slept.size() == 3) type("w", 2);
                   }});
  EXPECT_EQ(3u, slept.size());
  char unread[4] = {};
  EXPECT_EQ(2, ::read(terminal, unread, sizeof unread));
  EXPECT_EQ("qw", std::string(unread));
  ::close(typing);
  ::close(terminal);
}

}  // namespace
}  // namespace linepik
