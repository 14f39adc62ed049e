#pragma once

#include <chrono>
#include <string>

namespace linepik {

// How long a screen waits for whatever holds its file (another writer's
// lock, a FIFO's reader that takes nothing, a program that has the old
// screen open) before the screen counts as failed: an unattended run must
// end, whatever holds the file.
inline constexpr std::chrono::seconds screen_wait_bound{10};

// The bound as a cause says it: "10 s".
inline std::string screen_wait_bound_text() { return std::to_string(screen_wait_bound.count()) + " s"; }

}  // namespace linepik
