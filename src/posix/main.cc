#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <string_view>

#include "posix/descriptor.h"
#include "posix/posix_clock.h"
#include "posix/posix_console.h"
#include "posix/posix_files.h"
#include "posix/terminal_session.h"
#include "run/command_line.h"
#include "run/plain_console.h"
#include "run/run.h"

int main(int argc, char** argv) {
  // A scheduler may start the run with a standard descriptor closed.
  linepik::keep_standard_descriptors_open();
  // A full disk or a size limit is a failed write, and a closed log pipe
  // stops no screen: neither may kill the run.
  ::signal(SIGXFSZ, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);

  linepik::PosixOutput output;
  // Before the terminal is touched: --help and --version make no run.
  if (const auto status = linepik::answer_without_run(argc, argv, LINEPIK_VERSION, output)) return *status;

  linepik::PosixFiles files;
  linepik::PosixClock clock;
  linepik::StandardErrorDiagnostics diagnostics(output);
  // Where a run looks for LINEPIK.CFG, named without allocating: a run
  // short of memory still starts.
  char directory_name[PATH_MAX];
  const std::string_view directory = ::getcwd(directory_name, sizeof directory_name) ? directory_name : "";
  linepik::RunResult result;
  if (::isatty(STDOUT_FILENO)) {
    const bool keys = ::isatty(STDIN_FILENO);
    const linepik::TerminalSession session(keys);
    linepik::TerminalConsole console(output, keys);
    result = linepik::run({console, files, clock, diagnostics, directory});
  } else {
    linepik::PlainConsole console(output);
    result = linepik::run({console, files, clock, diagnostics, directory});
  }
  // Once, after the terminal is put back: `linepik DIR` reads no DIR.
  linepik::warn_of_ignored_arguments(argc, directory, diagnostics);
  return linepik::exit_status(result);
}
