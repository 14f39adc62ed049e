#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/platform.h"
#include "posix/linux_calls.h"
#include "posix/safe_path.h"

namespace linepik {

// Every call a screen makes of the system, the system's own unless a test
// stands in for them, so that a test can answer any one of them as the
// system might: the looks that decide between replacing a screen and
// writing it in place (another run's rename over the name can make them
// report a file of no link), the opens, locks, writes, reservations and
// cuts of its file, what the old file gives the new one (owner, mode,
// extended attributes), the syncs and the rename that put a screen on the
// disk, in that order, and the clock and pauses that a wait for a file's
// holder is measured by, and the name of each temporary tried. Each
// returns as the system call it stands for does, errno set.
class ScreenCalls {
 public:
  virtual ~ScreenCalls() = default;
  // fstatat(2) of a name itself, never of what a link leads to.
  virtual int look_at_name(int directory, const char* name, struct stat* status);
  virtual int look_at_descriptor(int fd, struct stat* status);
  // fstat(2) of a file held by itself (hold_file), with its marks from
  // the same look; `directory` is the status of the directory it is in.
  virtual int look_at_held(int fd, const struct stat& directory, struct stat* status, FileMarks* marks);
  // faccessat(2) by the effective user (AT_EACCESS).
  virtual int may_access(int directory, const char* name, int mode);
  // Whether `name` in `at`, or `at` itself for "", is a mount root of its
  // own (is_mount_root, src/posix/linux_calls.h); `directory` is the
  // status of the directory it is in.
  virtual bool is_mount_root(int at, const char* name, const struct stat& directory);
  // openat(2), retried while a signal cuts it short.
  virtual int open_at(int directory, const char* name, int flags, mode_t mode = 0);
  // fcntl(2): a close-on-exec copy of `fd` (F_DUPFD_CLOEXEC), its status
  // flags (F_GETFL).
  virtual int duplicate(int fd);
  virtual int status_flags(int fd);
  virtual int close(int fd);
  // flock(2).
  virtual int lock(int fd, int operation);
  // write(2) and pwrite(2).
  virtual ssize_t write(int fd, const void* bytes, std::size_t size);
  virtual ssize_t write_at(int fd, const void* bytes, std::size_t size, off_t offset);
  // Room on the disk for `length` bytes from `offset`, the size unchanged
  // (fallocate(2) with FALLOC_FL_KEEP_SIZE); EOPNOTSUPP where the system
  // cannot be asked.
  virtual int reserve(int fd, off_t offset, off_t length);
  // ftruncate(2), fchown(2), fchmod(2).
  virtual int truncate(int fd, off_t length);
  virtual int change_owner(int fd, uid_t owner, gid_t group);
  virtual int change_mode(int fd, mode_t mode);
  // flistxattr(2), fgetxattr(2) and fsetxattr(2); of a descriptor only
  // held (O_PATH) through its name under /proc/self/fd. ENOTSUP where the
  // system has no such calls.
  virtual ssize_t list_attributes(int fd, char* names, std::size_t size);
  virtual ssize_t get_attribute(int fd, const char* name, void* value, std::size_t size);
  virtual int set_attribute(int fd, const char* name, const void* value, std::size_t size);
  // fremovexattr(2).
  virtual int remove_attribute(int fd, const char* name);
  // A file of no name in `directory`, open for writing (O_TMPFILE), and
  // its first name, given at the end (linkat(2) of the descriptor, which
  // never replaces a name). EOPNOTSUPP, or EISDIR from a kernel that
  // knows no such file, where the system has none.
  virtual int open_unnamed(int directory, mode_t mode);
  virtual int link(int fd, int directory, const char* name);
  // fsync(2) of a screen's file or of its directory.
  virtual int sync(int fd);
  virtual int rename(int directory, const char* from, const char* to);
  // unlinkat(2) of a file.
  virtual int unlink(int directory, const char* name);
  // poll(2) for `fd` to take bytes, at most `milliseconds` long.
  virtual int wait_writable(int fd, int milliseconds);
  virtual void pause(std::chrono::milliseconds span);
  virtual std::chrono::steady_clock::time_point now();
  // A fresh leaf name for a temporary beside the screen.
  virtual std::string temporary_leaf();
};

// A screen to be written under `name`, replaced whole or written in place
// as the file there calls for; null, with `error`, when refused. Its walk
// takes `memo` (see WalkMemo); a directory in its `swept` has been cleared
// of killed runs' temporaries already, and one cleared now joins it.
// The screen keeps `calls`, and may keep the directory `memo` holds,
// until it goes. It is refused where the walk reaches one of `inputs`
// (the files the run read), as the file there is looked at, held, and
// looked at again just before the rename.
std::unique_ptr<ScreenFile> create_screen_file(const Text& name, WalkMemo& memo, std::string& error,
                                               ScreenCalls& calls, const std::vector<FileIdentity>& inputs = {});

// Whether create_screen_file could write `name` now, asked without
// creating or opening anything for writing; false, with `error`, if not.
// `refused_by_trust`, when given, is set when a rule of trust refuses it (a link
// that may not be followed, what a root run writes through no name of).
// `note`, when given, is set to what a run would say of a screen it
// writes in place by its plan (a mount point, a directory where no name
// may be replaced).
bool screen_could_be_written(const Text& name, std::string& error, bool* refused_by_trust = nullptr,
                             std::string* note = nullptr);

// What the run and the checker say of a mount point of its own, which a
// run writes in place, after the screen's name.
std::string mount_point_note();

// What the run and the checker say of a name on the kernel's file system
// (procfs, sysfs) that is no descriptor of the run's own, the open
// `directory` it is in.
std::string kernel_file_system_cause(int directory);

}  // namespace linepik
