// The system's own answers to every call a screen makes, which a test
// stands in for; those Linux does better are in linux_calls.cc.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>

#include "common/temporary_name.h"
#include "posix/descriptor.h"
#include "posix/linux_calls.h"
#include "posix/posix_clock.h"
#include "posix/posix_screen_file.h"

namespace linepik {

// A symbolic link is reported as itself, so one that leads nowhere still gives 0 here, not ENOENT.
int ScreenCalls::look_at_name(int directory, const char* name, struct stat* status) {
  return ::fstatat(directory, name, status, AT_SYMLINK_NOFOLLOW);
}

int ScreenCalls::look_at_descriptor(int fd, struct stat* status) { return ::fstat(fd, status); }

// Asked for the effective user and group, which an open is checked against; plain access() would
// ask for the real ones.
int ScreenCalls::may_access(int directory, const char* name, int mode) {
  return ::faccessat(directory, name, mode, AT_EACCESS);
}

bool ScreenCalls::is_mount_root(int at, const char* name, const struct stat& directory) {
  // Without the namespace the name would find this member again and call itself without end.
  return linepik::is_mount_root(at, name, directory);
}

int ScreenCalls::open_at(int directory, const char* name, int flags, mode_t mode) {
  return open_at_retrying(directory, name, flags, mode);
}

// Close-on-exec is set in the same call, leaving no gap in which a child started by another thread
// could inherit the copy. Both descriptors share one file offset.
int ScreenCalls::duplicate(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }

int ScreenCalls::status_flags(int fd) { return ::fcntl(fd, F_GETFL); }

int ScreenCalls::close(int fd) { return ::close(fd); }

int ScreenCalls::lock(int fd, int operation) { return ::flock(fd, operation); }

// May take fewer bytes than given: the count returned tells where the rest starts.
ssize_t ScreenCalls::write(int fd, const void* bytes, std::size_t size) { return ::write(fd, bytes, size); }

ssize_t ScreenCalls::write_at(int fd, const void* bytes, std::size_t size, off_t offset) {
  return ::pwrite(fd, bytes, size, offset);
}

int ScreenCalls::reserve(int fd, off_t offset, off_t length) {
  const int cause = reserve_space(fd, offset, length);
  if (cause == 0) return 0;
  // The cause comes back as a value, so ENOSPC, say, becomes -1 with errno ENOSPC, as the other
  // calls here fail.
  errno = cause;
  return -1;
}

int ScreenCalls::truncate(int fd, off_t length) { return ::ftruncate(fd, length); }

int ScreenCalls::change_owner(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }

int ScreenCalls::change_mode(int fd, mode_t mode) { return ::fchmod(fd, mode); }

int ScreenCalls::sync(int fd) { return ::fsync(fd); }

// Both names are looked up in one held directory, and an existing `to` is replaced in a single
// step.
int ScreenCalls::rename(int directory, const char* from, const char* to) {
  return ::renameat(directory, from, directory, to);
}

int ScreenCalls::unlink(int directory, const char* name) { return ::unlinkat(directory, name, 0); }

int ScreenCalls::wait_writable(int fd, int milliseconds) {
  pollfd ready{fd, POLLOUT, 0};
  // Gives 0 when the time runs out, and 1 also for an error or hang-up, which poll reports
  // unasked; a negative time waits without limit.
  return ::poll(&ready, 1, milliseconds);
}

void ScreenCalls::pause(std::chrono::milliseconds span) { sleep_for(span); }

std::chrono::steady_clock::time_point ScreenCalls::now() { return std::chrono::steady_clock::now(); }

std::string ScreenCalls::temporary_leaf() { return new_temporary_leaf(static_cast<std::uint64_t>(::getpid())); }

}  // namespace linepik
