#pragma once

// The calls of the POSIX layer that Linux does better than POSIX says, each
// with a portable POSIX fallback for other systems. LINEPIK_PORTABLE_POSIX
// (the CMake option of that name) takes the fallback on Linux too, so that
// it is built and tested here.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#if defined(__linux__) && !defined(LINEPIK_PORTABLE_POSIX)
#define LINEPIK_LINUX_CALLS 1
#else
#define LINEPIK_LINUX_CALLS 0
#endif

namespace linepik {

// The processors this process may run on, as `taskset` or a container
// limits them; elsewhere the processors online. At least 1.
std::size_t processors_available();

// The modification time in nanoseconds; elsewhere to the second.
std::int64_t modified_ns(const struct stat& status);

// A symbolic link held by itself, not by what it leads to, so that the
// owner looked at and the target read are of the very same link. On Linux
// that is an O_PATH descriptor; elsewhere the name, looked up each time.
class HeldLink {
 public:
  HeldLink() = default;
  ~HeldLink();
  HeldLink(const HeldLink&) = delete;
  HeldLink& operator=(const HeldLink&) = delete;

  // Each false with errno set. The link `name` in the open `directory`.
  bool open(int directory, const std::string& name);
  bool status(struct stat& status) const;
  // The target's length, or -1; like readlink(2), not NUL-terminated.
  ssize_t read(char* into, std::size_t size) const;

 private:
#if LINEPIK_LINUX_CALLS
  int fd_ = -1;
#else
  int directory_ = AT_FDCWD;
  std::string path_;
#endif
};

// A directory held only to walk from and to open names in: on Linux an
// O_PATH descriptor, which needs no read permission, as the system's own
// walk needs none; elsewhere one open for reading. `follow` lets the
// system follow `name` when it is a link. -1 with errno set.
int open_directory(int directory, const char* name, bool follow);

// Whether `directory` is on the process file system (/proc) of Linux,
// whose links (/proc/self/fd/1) are no paths: only the kernel opens
// what they stand for. A fact of the kernel, not a call: the portable
// build on Linux asks it too.
bool on_process_file_system(int directory);

// The process's own descriptor that the kernel link `leaf` in `directory`
// stands for: N for /proc/self/fd/N (and so /dev/stdout, /dev/fd/N), else
// -1. Elsewhere -1: no system but Linux has such links.
int own_descriptor(int directory, const std::string& leaf);

class ScreenCalls;

// The file `name` in `directory` held by itself, opened neither for
// reading nor for writing (no lease is broken, no permission needed), not
// through a link: on Linux an O_PATH descriptor. Elsewhere -1 with errno
// ENOTSUP: POSIX holds no file without opening it.
int hold_file(ScreenCalls& calls, int directory, const char* name);

// What a new screen could not take of the old file's extended attributes.
struct KeptAttributes {
  // Each name not kept with the system's reason, ", " between; empty when
  // every one was kept.
  std::string lost;
  // Where the old file's ACL could not be given to the new one, the
  // permission bits (0 to 7) of its group entry, which the group has
  // without the ACL: 0 when even that could not be read.
  std::optional<mode_t> group_without_acl;
};

// The extended attributes of the old file `from` (held in any way, O_PATH
// included), its POSIX ACL (system.posix_acl_access) among them, set on
// the open file `to` as far as the system lets this user set them; where
// `from` has no ACL, `to` keeps none either, not even one its directory's
// default ACL gave it: false, with `error`, when that one cannot be
// removed. Every call goes through `calls`. Elsewhere nothing: POSIX has
// no call that lists them.
bool keep_extended_attributes(ScreenCalls& calls, int from, int to, KeptAttributes& kept, std::string& error);

// Whether `name` in `at`, or `at` itself when `name` is "", is the root of
// a mount of its own, as a file bind-mounted over another is: no rename
// can replace it. `directory` is the status of the directory it is in. On
// Linux the kernel's mount-root flag where it gives one; else a device
// other than the directory's, which misses a mount from the same file
// system (a rename then says EBUSY).
bool is_mount_root(int at, const char* name, const struct stat& directory);
#if LINEPIK_LINUX_CALLS
// The same, of the file that statx(2) gave `file` for: the kernel's
// mount-root flag where its answer has one (Linux 5.8 on), else a device
// other than the directory's.
bool is_mount_root(const struct statx& file, const struct stat& directory);
#endif

// The attribute of `name` in `at`, or of `at` itself when `name` is "",
// that lets no one change it as a file is changed: 'i' for immutable
// (chattr +i), 'a' for append-only (chattr +a), else 0. Elsewhere 0: POSIX
// has no such attributes.
char unchangeable_attribute(int at, const char* name);

// fstat(2) of the directory `fd`, with its unchangeable_attribute from
// the same look; -1 with errno set as fstat fails.
int look_at_directory(int fd, struct stat& status, char& attribute);

// Both of the above of one file, asked in one look.
struct FileMarks {
  bool mount_root = false;
  char unchangeable = 0;
};
FileMarks file_marks(int at, const char* name, const struct stat& directory);

// Whether the open block device `fd` is set read-only (blockdev --setro),
// which takes no byte whoever opens it. Elsewhere false.
bool read_only_device(int fd);

// Whether is_mount_root tells a mount from the same file system too: where
// it cannot, a rename refused as busy is the only sign of one.
inline constexpr bool tells_every_mount_root = LINEPIK_LINUX_CALLS != 0;

// Room on the disk for `length` bytes from `offset` of the open `fd`,
// the file's size unchanged: 0, or the system's reason (ENOSPC). EOPNOTSUPP
// where the system cannot be asked.
int reserve_space(int fd, off_t offset, off_t length);

// The name of the kernel's file system that `directory` is on when it is
// one where no file can be created (/proc, /sys and their kin), else
// empty. Elsewhere empty.
std::string file_system_of_the_kernel(int directory);

}  // namespace linepik
