#include "posix/posix_input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "posix/descriptor.h"
#include "posix/linux_calls.h"
#include "posix/safe_path.h"

namespace linepik {
namespace {

// A file's first bytes, as the first read from its start gave them, and
// whether a read just past them met the end of the file: the checks that
// look at the start of a file (its encoding) and the reader that reads it
// again from there take them from here, not from the system. The bytes are
// set once, by one reader; any thread reads them once they are set.
class FileHead {
 public:
  // What a read at `offset` of `size` bytes gives, from the head; nullopt
  // where the head does not hold it.
  std::optional<std::size_t> answer(std::uint64_t offset, char* into, std::size_t size) const {
    if (!set_.load(std::memory_order_acquire) || offset > length_) return std::nullopt;
    if (offset + size > length_ && !ended_.load(std::memory_order_acquire)) return std::nullopt;
    const std::size_t count = std::min<std::size_t>(size, length_ - static_cast<std::size_t>(offset));
    std::memcpy(into, bytes_ + offset, count);
    return count;
  }

  // What a read at `offset` gave, `count` bytes into `bytes`.
  void keep(std::uint64_t offset, const char* bytes, std::size_t count) {
    if (offset == 0 && !claimed_.exchange(true)) {
      length_ = std::min(count, sizeof bytes_);
      std::memcpy(bytes_, bytes, length_);
      set_.store(true, std::memory_order_release);
    } else if (count == 0 && set_.load(std::memory_order_acquire) && offset == length_) {
      ended_.store(true, std::memory_order_release);
    }
  }

 private:
  std::atomic<bool> claimed_{false};
  std::atomic<bool> set_{false};
  std::atomic<bool> ended_{false};  // the file ended at length_
  std::size_t length_ = 0;
  char bytes_[4096];
};

class PosixInputFile final : public InputFile {
 public:
  // `status` is the file's, looked at through `fd` just now.
  PosixInputFile(Descriptor fd, const struct stat& status) : fd_(std::move(fd)), status_(status) {}

  std::optional<std::size_t> read_at(std::uint64_t offset, char* into, std::size_t size,
                                     std::string& error) override {
    if (const auto kept = head_.answer(offset, into, size)) return kept;
    while (true) {
      const ssize_t count = ::pread(fd_.get(), into, size, static_cast<off_t>(offset));
      if (count >= 0) {
        head_.keep(offset, into, static_cast<std::size_t>(count));
        return static_cast<std::size_t>(count);
      }
      if (errno != EINTR) {
        error = system_reason();
        return std::nullopt;
      }
    }
  }

  std::size_t parallel_reads() override { return processors_available(); }

  // A descriptor's file is the same for as long as it is open.
  std::optional<FileIdentity> identity() override { return file_identity(status_); }

  // The first stamp is the status the file was opened with; each later
  // one is looked at anew.
  std::optional<FileStamp> stamp(std::string& error) override {
    if (stamped_ && ::fstat(fd_.get(), &status_) != 0) {
      error = system_reason();
      return std::nullopt;
    }
    stamped_ = true;
    return FileStamp{static_cast<std::uint64_t>(status_.st_size), modified_ns(status_)};
  }

 private:
  Descriptor fd_;
  struct stat status_;
  bool stamped_ = false;
  FileHead head_;
};

}  // namespace

FileIdentity file_identity(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// Reading blocks on a FIFO without a writer and never ends on most devices,
// so only regular files are read. O_NONBLOCK keeps the open itself from
// waiting.
std::unique_ptr<InputFile> open_input_file(const Text& name, WalkMemo& memo, std::string& error) {
  const auto path = walk_path(name, PathTrust::root_owned, error, &memo);
  if (!path) return nullptr;
  Descriptor fd(open_leaf(*path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    error = system_reason();
    return nullptr;
  }
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) {
    error = system_reason();
    return nullptr;
  }
  if (!S_ISREG(status.st_mode)) {
    error = "not a regular file";
    return nullptr;
  }
  if (!trusted_file(*path, status, error)) return nullptr;
  // The descriptor moves only once the file is made: a failed allocation
  // leaves it to `fd`, which closes it.
  return std::make_unique<PosixInputFile>(std::move(fd), status);
}

}  // namespace linepik
