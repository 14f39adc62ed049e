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
#include "posix/descriptor.h"
#include "posix/posix_clock.h"
#include "posix/posix_console.h"
#include "posix/posix_files.h"
#include "posix/pugixml_reader.h"
#include "posix/schedule_seam.h"
#include "posix/utf8proc_unicode.h"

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
    facts.other_owner = linepik::account_name(status.st_uid);
  }
  return facts;
}

}  // namespace

int main(int argc, char** argv) {
  // A file opened later must not take the number of a closed standard
  // descriptor, and a closed pipe must not end the check unreported. A
  // closed one gets /dev/null opened for reading only: a report written
  // there fails as on the closed descriptor, and so does the check.
  linepik::keep_standard_descriptors_open(O_RDONLY);
  ::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  linepik::PosixFiles files;
  linepik::PosixClock clock;
  linepik::PosixOutput output;
  linepik::ScheduleSeam schedule = linepik::posix_schedule_seam();
  schedule.read_xml = linepik::read_xml_pugixml;
  const linepik::Utf8procUnicode unicode;
  return linepik::check_program(arguments, LINEPIK_VERSION,
                                {files, clock, output, ::isatty(STDOUT_FILENO) == 1, enter_directory,
                                 linepik::posix_conversion_advice, config_facts, &schedule, &unicode});
}
