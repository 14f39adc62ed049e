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

// What a run given arguments other than --help or --version says once, as
// a warning after the run, when `argc` shows any: they are not read, where
// LINEPIK.CFG was read from (`directory`, the current one; empty when
// unknown), and how to read another. Without the memory for it, nothing.
void warn_of_ignored_arguments(int argc, std::string_view directory, Diagnostics& diagnostics) noexcept;

// The status the program exits with: 0 after a run that succeeded,
// warnings or not; 1 after any failure, so that a scheduler sees it.
int exit_status(RunResult result);

}  // namespace linepik
