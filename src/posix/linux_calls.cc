/*
 * Asks the system about processors, file times, links and directories, with one of two sets of
 * bodies chosen at compile time by LINEPIK_LINUX_CALLS. The first set holds a link by a descriptor
 * that status and read then work on; the second keeps a directory number and a name and looks the
 * link up at every call. Either way HeldLink::open has to succeed before status or read means
 * anything. The /proc functions depend on __linux__ alone, and own_descriptor uses whichever
 * open_directory was built.
 */
#include "posix/linux_calls.h"

#include <fcntl.h>
#include <unistd.h>

#if LINEPIK_LINUX_CALLS
#include <sched.h>
#endif
#if defined(__linux__)
#include <sys/vfs.h>
#endif

#include <cerrno>

#include "posix/descriptor.h"

namespace linepik {

#if LINEPIK_LINUX_CALLS

std::size_t processors_available() {
  cpu_set_t processors;
  // The call fails when the kernel's mask is larger than cpu_set_t; 1 keeps the promised minimum.
  if (::sched_getaffinity(0, sizeof processors, &processors) != 0) return 1;
  return static_cast<std::size_t>(CPU_COUNT(&processors));
}

std::int64_t modified_ns(const struct stat& status) {
  // Widened before the multiplication, which a 32-bit time_t would overflow: 2 s and 5 ns give
  // 2'000'000'005.
  return std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec;
}

HeldLink::~HeldLink() {
  if (fd_ >= 0) ::close(fd_);
}

bool HeldLink::open(int directory, const std::string& name) {
  do {
    // O_NOFOLLOW alone would fail on a link with ELOOP; together with O_PATH it opens the link
    // itself.
    fd_ = ::openat(directory, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  return fd_ >= 0;
}

bool HeldLink::status(struct stat& status) const { return ::fstat(fd_, &status) == 0; }

// The empty path makes readlinkat read the link that fd_ itself stands for.
ssize_t HeldLink::read(char* into, std::size_t size) const { return ::readlinkat(fd_, "", into, size); }

int open_directory(int directory, const char* name, bool follow) {
  return open_at_retrying(directory, name, O_PATH | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
}

#else

std::size_t processors_available() {
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online < 1 ? 1 : static_cast<std::size_t>(online);
}

std::int64_t modified_ns(const struct stat& status) { return std::int64_t{status.st_mtime} * 1'000'000'000; }

HeldLink::~HeldLink() = default;

bool HeldLink::open(int directory, const std::string& name) {
  struct stat ignored {};
  // Borrowed, not duplicated: the caller keeps the directory open for as long as the link is asked
  // about.
  directory_ = directory;
  path_ = name;
  return ::fstatat(directory, name.c_str(), &ignored, AT_SYMLINK_NOFOLLOW) == 0;
}

bool HeldLink::status(struct stat& status) const {
  return ::fstatat(directory_, path_.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

ssize_t HeldLink::read(char* into, std::size_t size) const {
  return ::readlinkat(directory_, path_.c_str(), into, size);
}

int open_directory(int directory, const char* name, bool follow) {
  return open_at_retrying(directory, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
}

#endif

// Linux's /proc is there whichever calls the build takes.
#if defined(__linux__)

bool on_process_file_system(int directory) {
  constexpr long process_file_system = 0x9fa0;  // PROC_SUPER_MAGIC
  struct statfs system {};
  return ::fstatfs(directory, &system) == 0 && static_cast<long>(system.f_type) == process_file_system;
}

int own_descriptor(int directory, const std::string& leaf) {
  int number = 0;
  for (const char c : leaf) {
    // Tested before the multiplication, so number ends at 999'999'999 at most and fits an int.
    if (c < '0' || c > '9' || number > 99'999'999) return -1;
    number = number * 10 + (c - '0');
  }
  // An empty name passes the loop with number still 0 and would pass for descriptor 0.
  if (leaf.empty()) return -1;
  const Descriptor own(open_directory(AT_FDCWD, "/proc/self/fd", true));
  struct stat held {};
  struct stat mine {};
  if (own.get() < 0 || ::fstat(directory, &held) != 0 || ::fstat(own.get(), &mine) != 0) return -1;
  // Digits count only in this process's own descriptor directory, recognised by device and inode;
  // a file named 1 elsewhere gives -1.
  return held.st_dev == mine.st_dev && held.st_ino == mine.st_ino ? number : -1;
}

#else

bool on_process_file_system(int) { return false; }

int own_descriptor(int, const std::string&) { return -1; }

#endif

}  // namespace linepik
