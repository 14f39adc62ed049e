#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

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
  linepik::RunResult result;
  if (::isatty(STDOUT_FILENO)) {
    const bool keys = ::isatty(STDIN_FILENO);
    const linepik::TerminalSession session(keys);
    linepik::TerminalConsole console(output, keys);
    result = linepik::run({console, files, clock, diagnostics});
  } else {
    linepik::PlainConsole console(output);
    result = linepik::run({console, files, clock, diagnostics});
  }
  return linepik::exit_status(result);
}
