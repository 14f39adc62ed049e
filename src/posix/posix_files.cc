#include "posix/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "posix/descriptor.h"
#include "posix/linux_calls.h"
#include "posix/posix_input_file.h"
#include "posix/posix_screen_file.h"

namespace linepik {

std::unique_ptr<InputFile> PosixFiles::open_for_reading(const Text& name, std::string& error) {
  return open_input_file(name, memo_, error);
}

// The file the walk a screen takes reaches, only looked at: links followed
// only as a screen's walk follows them, and no limit on the name's length
// but the walk's own.
std::optional<FileIdentity> PosixFiles::identity_of(const Text& name) {
  struct stat status {};
  // A name in the current directory that is no link is what the walk's
  // one look there would find: the look alone, without the walk.
  if (!name.empty() && name.find('/') == Text::npos && name != "." && name != "..") {
    const int current = memo_.current_directory();
    if (::fstatat(current >= 0 ? current : AT_FDCWD, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      return std::nullopt;
    }
    if (!S_ISLNK(status.st_mode)) return file_identity(status);
  }
  std::string error;
  const auto path = walk_path(name, PathTrust::links, error, &memo_);
  if (!path) return std::nullopt;
  // The walk's own look at the name, where it ended on one.
  if (path->leaf_status) return file_identity(*path->leaf_status);
  if (::fstatat(path->directory.get(), path->leaf.c_str(), &status, path->kernel_link ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
    return std::nullopt;
  }
  return file_identity(status);
}

// A hard link, to the file a link leads to: never over a name there.
bool PosixFiles::add_name(const Text& name, const Text& kept, std::string& error) {
  if (::linkat(AT_FDCWD, name.c_str(), AT_FDCWD, kept.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    error = system_reason();
    return false;
  }
  return true;
}

void PosixFiles::remove_name(const Text& kept) { ::unlink(kept.c_str()); }

std::unique_ptr<ScreenFile> PosixFiles::create_screen(const Text& name, std::string& error) {
  return create_screen_file(name, memo_, error, calls_, inputs_);
}

// The process's own descriptors (/dev/stdout, /dev/fd/N) are the job's in
// a run, whatever the checker's are; on the kernel's file systems no file
// can be made, and what is there, another process's descriptor
// (/proc/PID/fd/N) among it, is not the run's: a run refuses it. Past what
// screen_could_be_written refuses, the kind of file the name leads to, its links
// followed as a run's open follows them: a FIFO takes a screen only while a
// program reads it (a run opens it without blocking), a socket cannot be
// opened, /dev/full takes no byte, a device is opened for writing as a run
// opens it, writing nothing (/dev/tty of a process with no terminal
// refuses), and devices, and a file that is a mount point of its own, are
// written in place.
ScreenTarget PosixFiles::check_screen(const Text& name, std::string& error) {
  if (const auto path = walk_path(name, PathTrust::links, error, &memo_)) {
    const int own = own_descriptor(path->directory.get(), path->leaf);
    if (own >= 0) {
      error = std::to_string(own);
      return ScreenTarget::descriptor;
    }
    if (path->kernel_link || !file_system_of_the_kernel(path->directory.get()).empty()) {
      error = kernel_file_system_cause(path->directory.get());
      return ScreenTarget::unfit;
    }
  }
  error.clear();
  struct stat status {};
  bool refused_by_trust = false;
  std::string note;
  if (!screen_could_be_written(name, error, &refused_by_trust, &note)) {
    // A directory is no place for a screen, whoever may write it.
    if (::stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
      error = "is a directory";
      return ScreenTarget::unfit;
    }
    return refused_by_trust ? ScreenTarget::untrusted : ScreenTarget::refused;
  }
  if (::stat(name.c_str(), &status) != 0) return ScreenTarget::file;  // not there yet
  struct stat full {};
  if (S_ISFIFO(status.st_mode)) {
    error = "is a FIFO: a run fails on it unless a program reads it then";
    return ScreenTarget::unfit;
  }
  if (S_ISSOCK(status.st_mode)) {
    error = "is a socket, which a run cannot open: a run fails on it";
    return ScreenTarget::unfit;
  }
  if (S_ISCHR(status.st_mode) && ::stat("/dev/full", &full) == 0 && S_ISCHR(full.st_mode) &&
      full.st_rdev == status.st_rdev) {
    error = "is /dev/full, which takes no byte: a run fails on it";
    return ScreenTarget::unfit;
  }
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) {
    const Descriptor opened(::open(name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (opened.get() < 0) {
      error = "is a device that a run cannot open for writing: " + system_reason() + ": a run fails on it";
      return ScreenTarget::unfit;
    }
    if (S_ISBLK(status.st_mode) && read_only_device(opened.get())) {
      error = "is a block device set read-only (blockdev --setro), which takes no byte: a run fails on it";
      return ScreenTarget::unfit;
    }
    error = S_ISCHR(status.st_mode) ? "a character device" : "a block device";
    return ScreenTarget::device;
  }
  if (S_ISREG(status.st_mode) && !note.empty()) {
    error = note;
    return ScreenTarget::in_place;
  }
  return ScreenTarget::file;
}

}  // namespace linepik
