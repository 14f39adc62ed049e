#include "posix/linux_calls.h"

#include <fcntl.h>
#include <unistd.h>

#if defined(__linux__)
#include <sched.h>
#endif

#include <cerrno>

namespace linepik {

#if defined(__linux__)

std::size_t processors_available() {
  cpu_set_t processors;
  if (::sched_getaffinity(0, sizeof processors, &processors) != 0) return 1;
  return static_cast<std::size_t>(CPU_COUNT(&processors));
}

std::int64_t modified_ns(const struct stat& status) {
  return std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec;
}

HeldLink::~HeldLink() {
  if (fd_ >= 0) ::close(fd_);
}

bool HeldLink::open(const std::string& path) {
  do {
    fd_ = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  return fd_ >= 0;
}

bool HeldLink::status(struct stat& status) const { return ::fstat(fd_, &status) == 0; }

ssize_t HeldLink::read(char* into, std::size_t size) const { return ::readlinkat(fd_, "", into, size); }

#else

std::size_t processors_available() {
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online < 1 ? 1 : static_cast<std::size_t>(online);
}

std::int64_t modified_ns(const struct stat& status) { return std::int64_t{status.st_mtime} * 1'000'000'000; }

HeldLink::~HeldLink() = default;

bool HeldLink::open(const std::string& path) {
  struct stat ignored {};
  path_ = path;
  return ::lstat(path.c_str(), &ignored) == 0;
}

bool HeldLink::status(struct stat& status) const { return ::lstat(path_.c_str(), &status) == 0; }

ssize_t HeldLink::read(char* into, std::size_t size) const { return ::readlink(path_.c_str(), into, size); }

#endif

}  // namespace linepik
