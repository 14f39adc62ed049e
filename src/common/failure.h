#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace linepik {

// The kinds of early end. Each has one fixed console message; which one a
// run shows is decided by the handler in force, never by the cause.
enum class Failure { config_unreadable, no_screen_files, bad_colour, data_unreadable };

// The causes that a caller tells apart, where it says more than the
// cause's text: the text's words may change, the kind stays.
enum class CauseKind { other, value_too_long, values_missing, line_too_long };

// What a stage throws when it cannot go on. The text names the real cause
// for the diagnostic line; it never reaches the console. Whoever throws it
// again in other words keeps its kind.
struct StageError : std::runtime_error {
  explicit StageError(const std::string& text, CauseKind cause_kind = CauseKind::other)
      : std::runtime_error(text), kind(cause_kind) {}
  CauseKind kind;
};

// Likely mistakes that stages note on the way; said only when the run
// succeeds, one line each.
using Warnings = std::vector<std::string>;

}  // namespace linepik
