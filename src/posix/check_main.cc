// linepik-check on POSIX: the arguments, the standard descriptors and the
// directory; everything else is the portable checker's.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "check/check_program.h"
#include "posix/posix_clock.h"
#include "posix/posix_console.h"
#include "posix/posix_files.h"

namespace {

bool enter_directory(const std::string& directory, std::string& error) {
  struct stat status {};
  if (::stat(directory.c_str(), &status) != 0) {
    error = std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(status.st_mode)) {
    error = std::strerror(ENOTDIR);
    return false;
  }
  if (::chdir(directory.c_str()) != 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // A file opened later must not take the number of a closed standard
  // descriptor, and a closed pipe must not end the check unreported.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1) ::open("/dev/null", O_RDWR);
  }
  ::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  linepik::PosixFiles files;
  linepik::PosixClock clock;
  linepik::PosixOutput output;
  return linepik::check_program(arguments, LINEPIK_VERSION,
                                {files, clock, output, ::isatty(STDOUT_FILENO) == 1, enter_directory,
                                 linepik::posix_conversion_advice});
}
