/*
 * Clears temporaries left behind by earlier runs. Both removers measure age as the difference
 * between two file stamps and never read the clock, and both pass the same test before they unlink
 * anything. One frees a single name and reports the result; the other sweeps a directory and gives
 * up silently on failure.
 */
#include "posix/stale_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "common/temporary_name.h"
#include "posix/posix_screen_file.h"

namespace linepik {
namespace {

constexpr time_t stale_after_seconds = std::chrono::seconds(stale_temporary_age).count();

}  // namespace

bool is_stale_temporary(const struct stat& made, const struct stat& found) {
  // At an age limit of 3600 seconds, stamps 10000 and 6400 make the file stale, 10000 and 6401 do
  // not. A file stamped later than `made` gives a negative difference and stays.
  return S_ISREG(found.st_mode) && found.st_nlink == 1 && found.st_uid == ::geteuid() &&
         made.st_mtime - found.st_mtime >= stale_after_seconds;
}

bool free_if_stale(int directory, const char* leaf, const struct stat& made, ScreenCalls& calls) {
  struct stat found {};
  if (calls.look_at_name(directory, leaf, &found) != 0) return errno == ENOENT;
  // ENOENT from the unlink means the name went away after the look, so it is free all the same.
  return is_stale_temporary(made, found) && (calls.unlink(directory, leaf) == 0 || errno == ENOENT);
}

void remove_stale_temporaries(int at, int own_temporary, ScreenCalls& calls) {
  struct stat made {};
  if (calls.look_at_descriptor(own_temporary, &made) != 0) return;
  // A second descriptor, because closedir closes the one its stream was given; `at` stays open for
  // the caller.
  const int fd = calls.open_at(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
    if (is_stale_temporary(made, status)) calls.unlink(fd, entry->d_name);
  }
  ::closedir(entries);
}

}  // namespace linepik
