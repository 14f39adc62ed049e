#pragma once

// What the input and screen files of the POSIX layer share: a descriptor
// closed when it goes, and the system's reasons as text.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace linepik {

inline std::string system_reason(int error = errno) { return std::strerror(error); }

// Retries an open, relative to an open directory, that a signal
// interrupted.
inline int open_at_retrying(int directory, const char* name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::openat(directory, name, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A program may be started with a standard descriptor closed; a file
// opened later would then take its number, and whatever is meant for the
// console or the diagnostics could land in it. Each closed one gets
// /dev/null, the lowest first, as the system numbers new descriptors,
// opened with `flags`: O_RDONLY makes every write there fail as on the
// closed descriptor. One look tells all three (POLLNVAL is a closed one's).
inline void keep_standard_descriptors_open(int flags = O_RDWR) {
  pollfd standard[] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
  const bool looked = ::poll(standard, 3, 0) >= 0;
  for (const pollfd& one : standard) {
    const bool closed = looked ? (one.revents & POLLNVAL) != 0 : ::fcntl(one.fd, F_GETFD) == -1;
    if (closed) ::open("/dev/null", flags);
  }
}

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.release();
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now; false, with errno set, when the system reports a failure.
  // The descriptor is gone either way, EINTR included.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 || errno == EINTR;
  }

 private:
  int fd_;
};

}  // namespace linepik
