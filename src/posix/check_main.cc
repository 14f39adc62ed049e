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
#include "posix/posix_files.h"

namespace {

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
}

class StandardOutput final : public linepik::Output {
 public:
  void write_out(std::string_view bytes) override { write_all(STDOUT_FILENO, bytes); }
  void write_err(std::string_view bytes) override { write_all(STDERR_FILENO, bytes); }
};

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
  StandardOutput output;
  return linepik::check_program(arguments, LINEPIK_VERSION,
                                {files, clock, output, ::isatty(STDOUT_FILENO) == 1, enter_directory});
}
