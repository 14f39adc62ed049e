#include "run/posix_platform.h"

#include <fcntl.h>
#include <unistd.h>

#include "run/terminal_console.h"

namespace linepik {

void diagnose_on_standard_error(std::string_view cause) {
  std::string line = "linepik: " + std::string(cause) + "\n";
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
}

namespace {

// A scheduler may start the run with a standard descriptor closed; a file
// opened later would then take its number, and whatever is meant for the
// console or the diagnostics could land in it.
void keep_standard_descriptors_open() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1) ::open("/dev/null", O_RDWR);
  }
}

}  // namespace

Platform posix_platform() {
  keep_standard_descriptors_open();
  Platform platform;
  if (::isatty(STDOUT_FILENO)) {
    const bool keys = ::isatty(STDIN_FILENO);
    prepare_terminal(keys);
    platform.console = terminal_console(keys);
  } else {
    platform.console = plain_console();
  }
  platform.files = posix_files();
  platform.clock = posix_clock();
  platform.diagnose = diagnose_on_standard_error;
  return platform;
}

}  // namespace linepik
