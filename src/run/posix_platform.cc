#include "run/posix_platform.h"

#include <unistd.h>

#include "run/terminal_console.h"

namespace linepik {

void diagnose_on_standard_error(std::string_view cause) {
  std::string line = "linepik: " + std::string(cause) + "\n";
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
}

Platform posix_platform() {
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
