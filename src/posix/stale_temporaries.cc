#include "posix/stale_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>

#include "common/temporary_name.h"
#include "posix/posix_screen_file.h"

namespace linepik {
namespace {

constexpr time_t stale_after_seconds = std::chrono::seconds(stale_temporary_age).count();

}  // namespace

void remove_stale_temporaries(int at, int own, ScreenCalls& calls) {
  struct stat made {};
  if (calls.look_at_descriptor(own, &made) != 0) return;
  const int fd = ::openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* entries = ::fdopendir(fd);
  if (entries == nullptr) {
    ::close(fd);
    return;
  }
  while (const dirent* entry = ::readdir(entries)) {
    if (!is_temporary_leaf(entry->d_name)) continue;
    struct stat status {};
    if (calls.look_at_name(fd, entry->d_name, &status) != 0) continue;
    if (!S_ISREG(status.st_mode) || status.st_nlink != 1 || status.st_uid != ::geteuid()) continue;
    if (made.st_mtime - status.st_mtime < stale_after_seconds) continue;
    ::unlinkat(fd, entry->d_name, 0);
  }
  ::closedir(entries);
}

}  // namespace linepik
