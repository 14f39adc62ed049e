#include "posix/posix_input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "posix/descriptor.h"
#include "posix/linux_calls.h"
#include "posix/safe_path.h"

namespace linepik {
namespace {

class PosixInputFile final : public InputFile {
 public:
  explicit PosixInputFile(Descriptor fd) : fd_(std::move(fd)) {}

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

  std::size_t parallel_reads() override { return processors_available(); }

  std::optional<FileIdentity> identity() override {
    struct stat status {};
    if (::fstat(fd_.get(), &status) != 0) return std::nullopt;
    return file_identity(status);
  }

  std::optional<FileStamp> stamp(std::string& error) override {
    struct stat status {};
    if (::fstat(fd_.get(), &status) != 0) {
      error = system_reason();
      return std::nullopt;
    }
    return FileStamp{static_cast<std::uint64_t>(status.st_size), modified_ns(status)};
  }

 private:
  Descriptor fd_;
};

}  // namespace

FileIdentity file_identity(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// Reading blocks on a FIFO without a writer and never ends on most devices,
// so only regular files are read. O_NONBLOCK keeps the open itself from
// waiting.
std::unique_ptr<InputFile> open_input_file(const Text& name, SeenDirectories& trusted, std::string& error) {
  const auto path = walk_path(name, PathTrust::root_owned, error, &trusted);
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
  return std::make_unique<PosixInputFile>(std::move(fd));
}

}  // namespace linepik
