/*
 * Decides from the arguments whether the program answers with a text or goes on to a run, and maps
 * a run's result to the exit status.
 */
#include "run/command_line.h"

#include <string>

namespace linepik {

const std::string_view linepik_help =
    "usage: linepik [--help | --version]\n"
    "Reads LINEPIK.CFG in the current directory, draws one line of its data file at\n"
    "random and writes it, centred below the title, into the ANSI and MONO screen\n"
    "files it names. Any other arguments are ignored.\n"
    "\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "Exit status: 0 the run succeeded (warnings allowed), 1 the run failed.\n";

std::optional<int> answer_without_run(int argc, const char* const* argv, std::string_view version, Output& output) {
  // The count includes the program's name, so 2 means one argument; a count of 0 or 1 returns
  // before argv[1] is read.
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

int exit_status(RunResult result) { return result == RunResult::succeeded ? 0 : 1; }

}  // namespace linepik
