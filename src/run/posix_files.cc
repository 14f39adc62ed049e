#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

#include "run/posix_platform.h"

namespace linepik {
namespace {

struct OpenFiles {
  std::map<FileId, bool> writing;  // every descriptor still open
  std::string last_error;

  void refused(const char* what) { last_error = std::string(what) + ": " + std::strerror(errno); }
};

// Reading blocks on a FIFO without a writer and never ends on most devices,
// so only regular files are read. O_NONBLOCK keeps the open itself from
// waiting.
std::optional<FileId> open_regular(OpenFiles& state, const Text& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    state.refused("open");
    return std::nullopt;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    state.last_error = "not a regular file";
    ::close(fd);
    return std::nullopt;
  }
  state.writing[fd] = false;
  return fd;
}

// A FIFO without a reader is refused at once rather than waited for.
std::optional<FileId> create_file(OpenFiles& state, const Text& name) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    state.refused("create");
    return std::nullopt;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  state.writing[fd] = true;
  return fd;
}

std::optional<std::size_t> read_some(OpenFiles& state, FileId fd, char* into, std::size_t size) {
  while (true) {
    const ssize_t count = ::read(fd, into, size);
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) {
      state.refused("read");
      return std::nullopt;
    }
  }
}

bool write_all(OpenFiles& state, FileId fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      if (count == 0) errno = ENOSPC;
      state.refused("write");
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

// A screen must be on the disk when the run says it is finished. Devices
// and pipes cannot be synced; that is no failure.
bool sync_and_close(OpenFiles& state, FileId fd) {
  bool good = true;
  if (state.writing.at(fd) && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) {
    state.refused("sync");
    good = false;
  }
  state.writing.erase(fd);
  // The descriptor is gone even when close reports EINTR.
  if (::close(fd) != 0 && errno != EINTR) {
    state.refused("close");
    good = false;
  }
  return good;
}

}  // namespace

Files posix_files() {
  auto state = std::make_shared<OpenFiles>();
  Files files;
  files.open_for_reading = [state](const Text& name) { return open_regular(*state, name); };
  files.create_for_writing = [state](const Text& name) { return create_file(*state, name); };
  files.read = [state](FileId fd, char* into, std::size_t size) { return read_some(*state, fd, into, size); };
  files.write = [state](FileId fd, std::string_view bytes) { return write_all(*state, fd, bytes); };
  files.close = [state](FileId fd) { return sync_and_close(*state, fd); };
  files.close_all = [state] {
    while (!state->writing.empty()) sync_and_close(*state, state->writing.begin()->first);
  };
  files.last_error = [state] { return state->last_error; };
  return files;
}

}  // namespace linepik
