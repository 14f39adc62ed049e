#pragma once

#include <chrono>
#include <string>

namespace linepik {

// How long a screen waits for whatever holds its file (another writer's
// lock, a FIFO's reader that takes nothing, a program that has the old
// screen open) before the screen counts as failed: an unattended run must
// end, whatever holds the file.
inline constexpr std::chrono::seconds screen_wait_bound{10};

// How long a draw waits for a clock that stands still to move on before the
// run counts as failed: at one time value the draw can only repeat itself.
inline constexpr std::chrono::seconds clock_wait_bound{10};

// A bound as a cause says it: "10 s".
inline std::string wait_bound_text(std::chrono::seconds bound) { return std::to_string(bound.count()) + " s"; }

inline std::string screen_wait_bound_text() { return wait_bound_text(screen_wait_bound); }

}  // namespace linepik
