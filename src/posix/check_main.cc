// linepik-check on POSIX: the arguments, the standard descriptors and the
// directory; everything else is the portable checker's.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// The user's name as /etc/passwd gives it, or "#uid", which sudo -u takes
// as well. The file is read with the system's own calls: neither the C
// library's lookup nor a C++ stream can be linked into the static program
// without the system's modules at run time.
std::string account_name(uid_t uid) {
  std::string accounts;
  const int fd = ::open("/etc/passwd", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    char block[4096];
    for (ssize_t got; (got = ::read(fd, block, sizeof block)) > 0;) accounts.append(block, static_cast<size_t>(got));
    ::close(fd);
  }
  const std::string wanted = std::to_string(uid);
  for (size_t entry = 0; entry < accounts.size();) {
    const size_t entry_end = std::min(accounts.find('\n', entry), accounts.size());
    const size_t name_end = accounts.find(':', entry);
    const size_t uid_start = name_end < entry_end ? accounts.find(':', name_end + 1) + 1 : 0;
    const size_t uid_end = uid_start > 0 && uid_start < entry_end ? accounts.find(':', uid_start) : std::string::npos;
    if (name_end > entry && uid_end < entry_end && accounts.compare(uid_start, uid_end - uid_start, wanted) == 0) {
      return accounts.substr(entry, name_end - entry);
    }
    entry = entry_end + 1;
  }
  return "#" + wanted;
}

// LINEPIK.CFG in the current directory: whether it is there at all, and,
// for a check as root, the user it (or what its link leads to) belongs to
// when that is not root, as sudo -u takes it.
linepik::ConfigFacts config_facts() {
  const std::string name(linepik::config_file_name);
  struct stat status {};
  if (::lstat(name.c_str(), &status) != 0) return {};
  linepik::ConfigFacts facts{true, {}};
  struct stat target {};
  if (::stat(name.c_str(), &target) == 0) status = target;
  if (::geteuid() == 0 && status.st_uid != 0) {
    facts.other_owner = account_name(status.st_uid);
  }
  return facts;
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
                                 linepik::posix_conversion_advice, config_facts});
}
