/*
 * Answers questions about files, links and directories and does the steps of writing a screen file
 * that need calls particular to Linux. With LINEPIK_LINUX_CALLS set, one statx answer is turned
 * into a plain status and the marks of a file, attributes are copied from a held old file to the
 * new one, and an unnamed file is opened and later linked to its name. Without it, the same
 * functions use plain POSIX calls or report that the thing is not supported. The questions about
 * /proc at the end depend on the system alone. Many failures are told through errno, so no other
 * call may come between a failure and its reason.
 */
#include "posix/linux_calls.h"

#include <fcntl.h>
#include <unistd.h>

#if LINEPIK_LINUX_CALLS
#include <sched.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>

#include <vector>
#endif
#if defined(__linux__)
#include <sys/vfs.h>
#endif

#include <cerrno>

#include "posix/descriptor.h"
#include "posix/posix_screen_file.h"

namespace linepik {

#if LINEPIK_LINUX_CALLS

// Counts the processors this process may run on, not those of the machine: bound to 2 of 8, it
// gives 2. A failed call gives 1, so the result can serve as a number of workers.
std::size_t processors_available() {
  cpu_set_t processors;
  if (::sched_getaffinity(0, sizeof processors, &processors) != 0) return 1;
  return static_cast<std::size_t>(CPU_COUNT(&processors));
}

std::int64_t modified_ns(const struct stat& status) {
  // The seconds are widened to 64 bits before they are multiplied, as the product would overflow a
  // 32-bit type. 2 s and 5 ns give 2000000005.
  return std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec;
}

HeldLink::~HeldLink() {
  if (fd_ >= 0) ::close(fd_);
}

// O_PATH with O_NOFOLLOW holds the link itself and not what it leads to. status and read then
// speak of that same link, even if its name has meanwhile been given to something else.
bool HeldLink::open(int directory, const std::string& name) {
  do {
    fd_ = ::openat(directory, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  return fd_ >= 0;
}

bool HeldLink::status(struct stat& status) const { return ::fstat(fd_, &status) == 0; }

// The empty name means the link the descriptor holds. As with readlink, the text gets no closing
// NUL and is cut at `size`, so only the returned length tells where it ends.
ssize_t HeldLink::read(char* into, std::size_t size) const { return ::readlinkat(fd_, "", into, size); }

// O_PATH needs no right to read the directory, but the descriptor serves only to look at it and to
// reach names in it, not to list it. Without `follow`, a name that is a symbolic link fails.
int open_directory(int directory, const char* name, bool follow) {
  return open_at_retrying(directory, name, O_PATH | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
}

namespace {

// What `fetch` gives into a buffer it sizes first (a list of names, a
// value); false with errno set. A value that grows between the two calls
// is asked again.
template <typename Fetch>
bool fetched(Fetch fetch, std::vector<char>& into) {
  // Three rounds at most: a value that grows each time ends the loop with ERANGE still in errno
  // for the caller's message.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const ssize_t size = fetch(nullptr, 0);
    if (size < 0) return false;
    // A second call with size 0 would only ask for the size again, so there is none.
    if (size == 0) {  // nothing to fetch: an empty list, an empty value
      into.clear();
      return true;
    }
    into.resize(static_cast<std::size_t>(size));
    const ssize_t got = fetch(into.data(), into.size());
    if (got >= 0) {
      // The value may have shrunk since its size was asked; the bytes past `got` are not part of
      // it.
      into.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;
  }
  return false;
}

// The name under /proc/self/fd that stands for `fd`, for the calls a
// descriptor only held (O_PATH) takes none of its own.
std::string by_name(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

constexpr const char* access_acl = "system.posix_acl_access";

// The permission bits of the group entry of an ACL as the kernel keeps it
// (a version word, then entries of a tag, permissions and an id, each
// little-endian); 0 when it has none.
mode_t acl_group_entry(const std::vector<char>& acl) {
  // Reads two bytes, the low one first: 04 00 gives 4. The casts to unsigned char keep a byte of
  // 0x80 or more from turning negative.
  const auto at = [&](std::size_t offset) {
    return static_cast<unsigned>(static_cast<unsigned char>(acl[offset])) |
           static_cast<unsigned>(static_cast<unsigned char>(acl[offset + 1])) << 8;
  };
  constexpr unsigned group_object = 0x04;
  // Skips the four bytes of the version and takes eight bytes an entry, whole entries only: 28
  // bytes hold entries at 4, 12 and 20. An empty value has none and gives 0.
  for (std::size_t offset = 4; offset + 8 <= acl.size(); offset += 8) {
    if (at(offset) == group_object) return static_cast<mode_t>(at(offset + 2) & 07);
  }
  return 0;
}

void add_lost(std::string& lost, const std::string& what) { lost += (lost.empty() ? "" : ", ") + what; }

}  // namespace

// Holding the file needs no right to read it, and a symbolic link is held as itself.
int hold_file(ScreenCalls& calls, int directory, const char* name) {
  return calls.open_at(directory, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
}

// Copies the attributes of the old file `from` to the new file `to`. What cannot be copied is
// named in kept.lost and the copying goes on. False comes only when an ACL inherited from the
// directory cannot be removed, since it could let in users the old file kept out. A negative
// `from` means no old file is held.
bool keep_extended_attributes(ScreenCalls& calls, int from, int to, KeptAttributes& kept, std::string& error) {
  if (from < 0) return true;
  // The ACL first, asked by its name: a list too long to read (E2BIG)
  // loses the others, not it.
  std::vector<char> acl;
  const auto get_acl = [&](char* bytes, std::size_t size) { return calls.get_attribute(from, access_acl, bytes, size); };
  if (fetched(get_acl, acl)) {
    if (calls.set_attribute(to, access_acl, acl.data(), acl.size()) != 0) {
      // The reason is taken here, before the removal below can change errno.
      add_lost(kept.lost, "ACL (" + system_reason() + ")");
      // On a file with an ACL the group bits of the mode are the ACL's mask, not the group's own
      // rights. With a mask of 6 and a group entry of 4, the mode alone would give the group 6
      // once the ACL is gone; the entry gives 4.
      kept.group_without_acl = acl_group_entry(acl);
      // Nor one its directory's default gave it, which the old file had not.
      [[maybe_unused]] const int ignored = calls.remove_attribute(to, access_acl);
    }
  } else if (errno == ENODATA || errno == ENOTSUP) {
    // The old file has no ACL, so the new one may have none either. ENODATA and ENOTSUP mean there
    // was nothing to remove, which is as good as a removal.
    if (calls.remove_attribute(to, access_acl) != 0 && errno != ENODATA && errno != ENOTSUP) {
      error = "cannot remove the ACL its directory's default ACL gave it, which the old file had not: " +
              system_reason();
      return false;
    }
  } else {
    add_lost(kept.lost, "ACL, if any (" + system_reason() + ")");
    // Nothing is known of the group's rights here, so none are assumed.
    kept.group_without_acl = 0;
  }
  const auto list = [&](char* names, std::size_t size) { return calls.list_attributes(from, names, size); };
  std::vector<char> names;
  if (!fetched(list, names)) {
    // ENOTSUP means that the file system keeps no such attributes, so none are lost.
    if (errno != ENOTSUP) add_lost(kept.lost, "extended attributes (" + system_reason() + ")");
    return true;
  }
  std::vector<char> value;
  // The list is names one after another, each closed by a NUL. "user.a" and "user.b" take 14 bytes
  // and start at 0 and 7; the 1 added below steps over the NUL.
  for (std::size_t at = 0; at < names.size();) {
    const std::string name(names.data() + at);
    at += name.size() + 1;
    // Dealt with above; a second attempt here could report its loss twice.
    if (name == access_acl) continue;
    const auto get = [&](char* bytes, std::size_t size) { return calls.get_attribute(from, name.c_str(), bytes, size); };
    // The value is set only when it could be read, so errno belongs to whichever of the two calls
    // failed.
    const bool copied = fetched(get, value) && calls.set_attribute(to, name.c_str(), value.data(), value.size()) == 0;
    if (!copied) add_lost(kept.lost, name + " (" + system_reason() + ")");
  }
  return true;
}

namespace {

// A descriptor only held (O_PATH) takes no attribute call of its own on
// Linux (EBADF): the calls go by its name under /proc/self/fd, which
// stands for any descriptor, and by the descriptor only where there is no
// such name (no /proc). `by_descriptor` and `by_path` are the call of a
// descriptor and of a name.
template <typename ByDescriptor, typename ByPath>
ssize_t attribute_call(int fd, ByDescriptor by_descriptor, ByPath by_path) {
  const ssize_t got = by_path(by_name(fd).c_str());
  // Only ENOENT is taken to mean that the /proc name is missing; any other failure is the answer
  // itself.
  if (got >= 0 || errno != ENOENT) return got;
  return by_descriptor();
}

}  // namespace

// The call by name is the one that follows links: the entry under /proc/self/fd is itself a link,
// and has to be followed to reach the held file.
ssize_t ScreenCalls::list_attributes(int fd, char* names, std::size_t size) {
  return attribute_call(
      fd, [&] { return ::flistxattr(fd, names, size); },
      [&](const char* path) { return ::listxattr(path, names, size); });
}

ssize_t ScreenCalls::get_attribute(int fd, const char* name, void* value, std::size_t size) {
  return attribute_call(
      fd, [&] { return ::fgetxattr(fd, name, value, size); },
      [&](const char* path) { return ::getxattr(path, name, value, size); });
}

// Goes by the descriptor alone, so `fd` must be opened for real and not just held with O_PATH. The
// flags of 0 create the attribute or replace it.
int ScreenCalls::set_attribute(int fd, const char* name, const void* value, std::size_t size) {
  return ::fsetxattr(fd, name, value, size, 0);
}

int ScreenCalls::remove_attribute(int fd, const char* name) { return ::fremovexattr(fd, name); }

// An empty name asks about `at` itself. AT_NO_AUTOMOUNT keeps the look from mounting anything, and
// a look that fails counts as no mount root.
bool is_mount_root(int at, const char* name, const struct stat& directory) {
  struct statx file {};
  const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name == '\0' ? AT_EMPTY_PATH : 0);
  return ::statx(at, name, flags, STATX_TYPE, &file) == 0 && is_mount_root(file, directory);
}

bool is_mount_root(const struct statx& file, const struct stat& directory) {
  // The mask tells whether the attribute is reported at all; only then does a cleared bit mean no.
  // Otherwise a device other than the directory's stands for a mount, which does not show a bind
  // mount within one file system.
  if (file.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) return (file.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  return makedev(file.stx_dev_major, file.stx_dev_minor) != directory.st_dev;
}

namespace {

// Gives 'i' for immutable and 'a' for append-only, the letters chattr uses, with 'i' first when
// both are set. An attribute outside the mask counts as not set.
char unchangeable_attribute(const struct statx& file) {
  const auto has = [&](std::uint64_t attribute) {
    return (file.stx_attributes_mask & attribute) != 0 && (file.stx_attributes & attribute) != 0;
  };
  if (has(STATX_ATTR_IMMUTABLE)) return 'i';
  if (has(STATX_ATTR_APPEND)) return 'a';
  return 0;
}

}  // namespace

char unchangeable_attribute(int at, const char* name) {
  struct statx file {};
  const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name == '\0' ? AT_EMPTY_PATH : 0);
  // A failed look gives 0 as well, so 0 does not prove that the file can be changed.
  if (::statx(at, name, flags, 0, &file) != 0) return 0;
  return unchangeable_attribute(file);
}

namespace {

// What statx(2) gave, as fstat(2) would have given it.
struct stat status_of(const struct statx& file) {
  struct stat status {};
  // statx gives a device number in two halves; joined, it can be compared with an st_dev from
  // fstat, as is_mount_root does.
  status.st_dev = makedev(file.stx_dev_major, file.stx_dev_minor);
  status.st_ino = static_cast<ino_t>(file.stx_ino);
  status.st_mode = static_cast<mode_t>(file.stx_mode);
  status.st_nlink = static_cast<nlink_t>(file.stx_nlink);
  status.st_uid = static_cast<uid_t>(file.stx_uid);
  status.st_gid = static_cast<gid_t>(file.stx_gid);
  status.st_rdev = makedev(file.stx_rdev_major, file.stx_rdev_minor);
  status.st_size = static_cast<off_t>(file.stx_size);
  status.st_blksize = static_cast<blksize_t>(file.stx_blksize);
  status.st_blocks = static_cast<blkcnt_t>(file.stx_blocks);
  status.st_atim = {static_cast<time_t>(file.stx_atime.tv_sec), static_cast<long>(file.stx_atime.tv_nsec)};
  status.st_mtim = {static_cast<time_t>(file.stx_mtime.tv_sec), static_cast<long>(file.stx_mtime.tv_nsec)};
  status.st_ctim = {static_cast<time_t>(file.stx_ctime.tv_sec), static_cast<long>(file.stx_ctime.tv_nsec)};
  return status;
}

constexpr int descriptor_look = AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;

}  // namespace

// One statx call gives both the status and the attribute, so they belong to the same moment. Where
// it fails, fstat still gives the status, and the attribute stays 0.
int look_at_directory(int fd, struct stat& status, char& attribute) {
  struct statx file {};
  if (::statx(fd, "", descriptor_look, STATX_BASIC_STATS, &file) != 0) {
    attribute = 0;
    return ::fstat(fd, &status);
  }
  status = status_of(file);
  attribute = unchangeable_attribute(file);
  return 0;
}

// Like look_at_directory, with the mount mark added. When statx fails, the marks are asked for
// before fstat, so that the errno left to the caller is that of fstat.
int ScreenCalls::look_at_held(int fd, const struct stat& directory, struct stat* status, FileMarks* marks) {
  struct statx file {};
  if (::statx(fd, "", descriptor_look, STATX_BASIC_STATS, &file) != 0) {
    *marks = file_marks(fd, "", directory);
    return ::fstat(fd, status);
  }
  *status = status_of(file);
  *marks = {linepik::is_mount_root(file, directory), unchangeable_attribute(file)};
  return 0;
}

// The attributes come with every statx answer, whatever its mask asks.
FileMarks file_marks(int at, const char* name, const struct stat& directory) {
  struct statx file {};
  const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name == '\0' ? AT_EMPTY_PATH : 0);
  if (::statx(at, name, flags, STATX_TYPE, &file) != 0) return {};
  return {is_mount_root(file, directory), unchangeable_attribute(file)};
}

// Only block devices answer this request; for other files the call fails, which reads as not
// read-only.
bool read_only_device(int fd) {
  int read_only = 0;
  return ::ioctl(fd, BLKROGET, &read_only) == 0 && read_only != 0;
}

// Returns the error number itself, 0 for success, and not -1. FALLOC_FL_KEEP_SIZE reserves the
// blocks without changing the file's size. A kernel without the call (ENOSYS) is reported like a
// file system that cannot reserve, so the caller has one case to handle.
int reserve_space(int fd, off_t offset, off_t length) {
  while (::fallocate(fd, FALLOC_FL_KEEP_SIZE, offset, length) != 0) {
    if (errno != EINTR) return errno == ENOSYS ? EOPNOTSUPP : errno;
  }
  return 0;
}

// The file has no name and is gone when its descriptor is closed, unless link gives it one first.
// O_EXCL must stay out of the flags, as with O_TMPFILE it forbids that link.
int ScreenCalls::open_unnamed(int directory, mode_t mode) {
  return open_at_retrying(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

// A kernel before 6.10 links a descriptor by itself (AT_EMPTY_PATH) only
// for a process that may read any directory; anyone may link it through
// its name under /proc/self/fd.
int ScreenCalls::link(int fd, int directory, const char* name) {
  if (::linkat(fd, "", directory, name, AT_EMPTY_PATH) == 0) return 0;
  // Other errors are final, such as EEXIST for a name already taken: linkat replaces nothing.
  if (errno != ENOENT && errno != EPERM) return -1;
  // Without AT_SYMLINK_FOLLOW the link would be made to the /proc entry and not to the file it
  // stands for.
  return ::linkat(AT_FDCWD, by_name(fd).c_str(), directory, name, AT_SYMLINK_FOLLOW);
}

#else

// Counts the processors online in the whole system; an unknown number (-1) gives 1.
std::size_t processors_available() {
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online < 1 ? 1 : static_cast<std::size_t>(online);
}

// Whole seconds only, so two changes within one second look the same.
std::int64_t modified_ns(const struct stat& status) { return std::int64_t{status.st_mtime} * 1'000'000'000; }

HeldLink::~HeldLink() = default;

// No descriptor is held here, only the directory's number and the name, and each later call looks
// the name up again. The directory must therefore stay open as long as this object is used, and
// another file put under the name is what status and read then find.
bool HeldLink::open(int directory, const std::string& name) {
  struct stat ignored {};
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

// Opened for reading, so unlike the O_PATH way this needs the right to read the directory.
int open_directory(int directory, const char* name, bool follow) {
  return open_at_retrying(directory, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
}

// Holds nothing, and -1 is the value that keep_extended_attributes takes for no old file.
int hold_file(ScreenCalls&, int, const char*) {
  errno = ENOTSUP;
  return -1;
}

bool keep_extended_attributes(ScreenCalls&, int, int, KeptAttributes&, std::string&) { return true; }

int ScreenCalls::remove_attribute(int, const char*) {
  errno = ENOTSUP;
  return -1;
}

ssize_t ScreenCalls::list_attributes(int, char*, std::size_t) {
  errno = ENOTSUP;
  return -1;
}

ssize_t ScreenCalls::get_attribute(int, const char*, void*, std::size_t) {
  errno = ENOTSUP;
  return -1;
}

int ScreenCalls::set_attribute(int, const char*, const void*, std::size_t) {
  errno = ENOTSUP;
  return -1;
}

bool is_mount_root(int at, const char* name, const struct stat& directory) {
  struct stat file {};
  const int looked = *name == '\0' ? ::fstat(at, &file) : ::fstatat(at, name, &file, AT_SYMLINK_NOFOLLOW);
  return looked == 0 && file.st_dev != directory.st_dev;
}

char unchangeable_attribute(int, const char*) { return 0; }

FileMarks file_marks(int at, const char* name, const struct stat& directory) {
  return {is_mount_root(at, name, directory), 0};
}

int look_at_directory(int fd, struct stat& status, char& attribute) {
  attribute = 0;
  return ::fstat(fd, &status);
}

// As above, fstat comes last, so that errno speaks of it.
int ScreenCalls::look_at_held(int fd, const struct stat& directory, struct stat* status, FileMarks* marks) {
  *marks = file_marks(fd, "", directory);
  return ::fstat(fd, status);
}

bool read_only_device(int) { return false; }

// The error is the return value here, not errno as in the functions below.
int reserve_space(int, off_t, off_t) { return EOPNOTSUPP; }

int ScreenCalls::open_unnamed(int, mode_t) {
  errno = EOPNOTSUPP;
  return -1;
}

int ScreenCalls::link(int, int, const char*) {
  errno = EOPNOTSUPP;
  return -1;
}

#endif

// Linux's /proc is there whichever calls the build takes.
#if defined(__linux__)

bool on_process_file_system(int directory) {
  constexpr long process_file_system = 0x9fa0;  // PROC_SUPER_MAGIC
  // A directory that cannot be asked counts as not being on /proc. The type is cast because its
  // width and sign differ between architectures.
  struct statfs system {};
  return ::fstatfs(directory, &system) == 0 && static_cast<long>(system.f_type) == process_file_system;
}

// Names the kernel's own file system that the directory lies on; empty for any other, and also
// when the look fails.
std::string file_system_of_the_kernel(int directory) {
  // The magic numbers of linux/magic.h.
  static constexpr struct {
    long type;
    const char* name;
  } kernel_systems[] = {
      {0x9fa0, "procfs"},     {0x62656572, "sysfs"},   {0x27e0eb, "cgroup"},    {0x63677270, "cgroup2"},
      {0x64626720, "debugfs"}, {0x74726163, "tracefs"}, {0x73636673, "securityfs"}, {0x6165676c, "pstore"},
  };
  struct statfs system {};
  if (::fstatfs(directory, &system) != 0) return {};
  for (const auto& kernel : kernel_systems) {
    if (static_cast<long>(system.f_type) == kernel.type) return kernel.name;
  }
  return {};
}

// Gives the number N when `directory` is this process's own /proc/self/fd and `leaf` is N in
// digits, otherwise -1. Whether descriptor N is open is not asked.
int own_descriptor(int directory, const std::string& leaf) {
  int number = 0;
  for (const char c : leaf) {
    // Checked before the multiplication: at most 99999999 goes on, which gives 999999999 and fits
    // an int.
    if (c < '0' || c > '9' || number > 99'999'999) return -1;
    number = number * 10 + (c - '0');
  }
  // An empty name would otherwise come out as 0, the standard input.
  if (leaf.empty()) return -1;
  const Descriptor own(open_directory(AT_FDCWD, "/proc/self/fd", true));
  struct stat held {};
  struct stat mine {};
  if (own.get() < 0 || ::fstat(directory, &held) != 0 || ::fstat(own.get(), &mine) != 0) return -1;
  // Device and inode together tell one directory from another, by whatever path it was opened.
  return held.st_dev == mine.st_dev && held.st_ino == mine.st_ino ? number : -1;
}

#else

// With no Linux /proc, these three give the same answers as for a directory that lies elsewhere.
bool on_process_file_system(int) { return false; }

int own_descriptor(int, const std::string&) { return -1; }

std::string file_system_of_the_kernel(int) { return {}; }

#endif

}  // namespace linepik
