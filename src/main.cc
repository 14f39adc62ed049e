#include <signal.h>

#include "run/posix_platform.h"
#include "run/run.h"
#include "run/terminal_console.h"

int main() {
  // A full disk or a size limit is a failed write, and a closed log pipe
  // stops no screen: neither may kill the run.
  ::signal(SIGXFSZ, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
  const int status = linepik::run(linepik::posix_platform());
  linepik::restore_terminal();
  return status;
}
