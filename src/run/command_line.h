#pragma once

#include <optional>
#include <string_view>

#include "common/platform.h"
#include "run/run.h"

namespace linepik {

// What the program says on standard output for --help.
extern const std::string_view linepik_help;

// The answer to `--help` or `--version` given as the one argument: the
// usage or "linepik VERSION" on standard output, and the exit status, 0.
// Any other arguments ask for a run and are ignored: nullopt, nothing
// written. argv[0] is the program's name.
std::optional<int> answer_without_run(int argc, const char* const* argv, std::string_view version, Output& output);

// The status the program exits with: 0 after a run that succeeded,
// warnings or not; 1 after any failure, so that a scheduler sees it.
int exit_status(RunResult result);

}  // namespace linepik
