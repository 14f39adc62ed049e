#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace linepik {

// The kinds of early end. Each has one fixed console message; which one a
// run shows is decided by the handler in force, never by the cause.
enum class Failure { config_unreadable, no_screen_files, bad_colour, data_unreadable };

// What a stage throws when it cannot go on. The text names the real cause
// for the diagnostic line; it never reaches the console.
struct StageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Likely mistakes that stages note on the way; said only when the run
// succeeds, one line each.
using Warnings = std::vector<std::string>;

}  // namespace linepik
