/*
 * Handles what surrounds a run: options answered without one, the warning about arguments that
 * were ignored, and the mapping of the result to an exit status. An empty optional from the first
 * tells the caller to go on with the run.
 */
#include "run/command_line.h"

#include <string>

#include "common/log_text.h"

namespace linepik {

const std::string_view linepik_help =
    "usage: linepik [--help | --version]\n"
    "Reads LINEPIK.CFG in the current directory, draws one line of its data file at\n"
    "random and writes it, centred below the title, into the ANSI and MONO screen\n"
    "files it names. Any other arguments are ignored, and a run says so: for the\n"
    "LINEPIK.CFG of another directory, cd there first.\n"
    "\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "Exit status: 0 the run succeeded (warnings allowed), 1 the run failed.\n";

std::optional<int> answer_without_run(int argc, const char* const* argv, std::string_view version, Output& output) {
  // The count must be exactly 2, so `--help` followed by another word asks for a run. The check
  // also guards the read of argv[1].
  if (argc != 2) return std::nullopt;
  const std::string_view argument = argv[1];
  if (argument == "--help") {
    output.write_out(linepik_help);
  } else if (argument == "--version") {
    output.write_out("linepik " + std::string(version) + "\n");
  } else {
    return std::nullopt;
  }
  return 0;
}

void warn_of_ignored_arguments(int argc, std::string_view directory, Diagnostics& diagnostics) noexcept {
  if (argc < 2) return;
  // Building the text allocates and may throw; an exception leaving this noexcept function would
  // terminate the program.
  try {
    diagnostics.warning(log_line("arguments are ignored: a run reads LINEPIK.CFG in the current directory" +
                                 (directory.empty() ? std::string() : ", " + std::string(directory)) +
                                 "; for another directory, cd there first (cd DIR && linepik)"));
  } catch (...) {  // a warning lost changes nothing of the run
  }
}

// Any result other than `succeeded` gives 1.
int exit_status(RunResult result) { return result == RunResult::succeeded ? 0 : 1; }

}  // namespace linepik
