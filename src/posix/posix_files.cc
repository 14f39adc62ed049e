#include "posix/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace linepik {
namespace {

std::string system_reason() { return std::strerror(errno); }

// Retries an open that a signal interrupted.
int open_retrying(const char* name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(name, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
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

class PosixInputFile final : public InputFile {
 public:
  explicit PosixInputFile(int fd) : fd_(fd) {}

  std::optional<std::size_t> read_at(std::uint64_t offset, char* into, std::size_t size,
                                     std::string& error) override {
    while (true) {
      const ssize_t count = ::pread(fd_.get(), into, size, static_cast<off_t>(offset));
      if (count >= 0) return static_cast<std::size_t>(count);
      if (errno != EINTR) {
        error = system_reason();
        return std::nullopt;
      }
    }
  }

  std::optional<FileStamp> stamp(std::string& error) override {
    struct stat status {};
    if (::fstat(fd_.get(), &status) != 0) {
      error = system_reason();
      return std::nullopt;
    }
    return FileStamp{static_cast<std::uint64_t>(status.st_size),
                     std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec};
  }

 private:
  Descriptor fd_;
};

bool write_all(int fd, std::string_view bytes, std::string& error) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      if (count == 0) errno = ENOSPC;
      error = system_reason();
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

// Devices and pipes cannot be synced; that is no failure.
bool sync(int fd, std::string& error) {
  if (::fsync(fd) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP) return true;
  error = system_reason();
  return false;
}

class PosixScreenFile final : public ScreenFile {
 public:
  explicit PosixScreenFile(int fd) : fd_(fd) {}

  bool write(std::string_view bytes, std::string& error) override { return write_all(fd_.get(), bytes, error); }

  // A screen must be on the disk when the run says it is finished.
  bool commit(std::string& error) override {
    if (!sync(fd_.get(), error)) return false;
    if (!fd_.close()) {
      error = system_reason();
      return false;
    }
    return true;
  }

 private:
  Descriptor fd_;
};

}  // namespace

// Reading blocks on a FIFO without a writer and never ends on most devices,
// so only regular files are read. O_NONBLOCK keeps the open itself from
// waiting.
std::unique_ptr<InputFile> PosixFiles::open_for_reading(const Text& name, std::string& error) {
  const int fd = open_retrying(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = system_reason();
    return nullptr;
  }
  auto file = std::make_unique<PosixInputFile>(fd);
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    error = system_reason();
    return nullptr;
  }
  if (!S_ISREG(status.st_mode)) {
    error = "not a regular file";
    return nullptr;
  }
  return file;
}

// A FIFO without a reader is refused at once rather than waited for.
std::unique_ptr<ScreenFile> PosixFiles::create_screen(const Text& name, std::string& error) {
  const int fd = open_retrying(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = system_reason();
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return std::make_unique<PosixScreenFile>(fd);
}

}  // namespace linepik
