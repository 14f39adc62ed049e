#include "posix/screen_plan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "posix/descriptor.h"
#include "posix/linux_calls.h"
#include "posix/posix_screen_file.h"
#include "posix/safe_path.h"
#include "posix/trust.h"

namespace linepik {
namespace {

// In a sticky directory (/tmp) only root and the owners of the file or of
// the directory may rename over a file; anyone else rewrites it in place.
bool sticky_forbids_replacing(const struct stat& directory, const struct stat& file, uid_t user) {
  return (directory.st_mode & S_ISVTX) && user != 0 && file.st_uid != user && directory.st_uid != user;
}

std::string unchangeable(char attribute) {
  return attribute == 'i' ? "immutable (chattr +i)" : "append-only (chattr +a)";
}

}  // namespace

// Where the system lets any user hard-link any file
// (fs.protected_hardlinks=0) a name of several links in a directory
// others may write may be a second name of any file at all, root's own
// included. The sticky bit is no help: it keeps names, not what they lead
// to. This is the directory the walk ended in; every directory that held
// a link on the way was one where no other user adds names, or the walk
// would have refused the link.
bool root_in_shared_directory(const struct stat& directory, uid_t user) {
  return user == 0 && !only_root_may_add_names(directory);
}

ScreenPlan plan_screen(const struct stat& directory, const struct stat* file, bool mounted, uid_t user,
                       char directory_attribute, char file_attribute) {
  if (file != nullptr && file_attribute != 0) {
    return {ScreenWay::refuse,
            "it is " + unchangeable(file_attribute) +
                ", which a run can neither replace nor rewrite: chattr -" + file_attribute +
                " it, or name another file for the screen",
            true};
  }
  const std::string directory_kept =
      directory_attribute == 0 ? std::string() : "its directory is " + unchangeable(directory_attribute);
  if (file == nullptr && directory_attribute != 0) {
    return {ScreenWay::refuse,
            directory_kept + ", where a run can make no file, nor remove a temporary it made: chattr -" +
                directory_attribute + " the directory, or name a screen in another",
            true};
  }
  if (file == nullptr) return {};
  const bool root_in_shared = root_in_shared_directory(directory, user);
  // A file of no link is on its way out, another run's screen renamed
  // over it since the name led to it: never one of several names, it is
  // replaced as the plain screen it was.
  if (S_ISREG(file->st_mode) && !mounted &&
      (root_in_shared || (!has_several_names(*file) && !sticky_forbids_replacing(directory, *file, user)))) {
    if (directory_attribute == 0) return {};
    // No name there may be replaced: the file is rewritten instead.
    if (!has_several_names(*file) || !root_in_shared) {
      return {ScreenWay::in_place, "is written in place: " + directory_kept +
                                       ", where no file can be replaced; a write that fails can leave the new "
                                       "screen's start on the old one's rest"};
    }
  }
  if (has_several_names(*file) && root_in_shared) {
    return {ScreenWay::refuse,
            "it has " + std::to_string(file->st_nlink) +
                " links in a directory that other users may write, and a root run writes through no name there "
                "that could be another file's: remove its other names, or run the job as a user of its own",
            true};
  }
  return {ScreenWay::in_place, mounted ? mount_point_note() : std::string()};
}

std::string kernel_file_system_cause(int directory) {
  std::string kernel = file_system_of_the_kernel(directory);
  if (kernel.empty()) kernel = "the kernel's file system";
  return "is on " + kernel + ", the kernel's, where a run can create no file and writes only descriptors of its own "
         "(/dev/stdout, /proc/self/fd/N): a run fails on it";
}

std::string mount_point_note() {
  return "is a mount point of its own (a file mounted by itself, as a container's -v file is), which no rename "
         "can replace: a run writes it in place, where a write that fails can leave the new screen's start on the "
         "old one's rest; to have it replaced whole, mount its folder, not the file";
}

// The walk create_screen takes, links followed only as it follows them,
// but only looked at: nothing is opened for writing or created.
bool screen_could_be_written(const Text& name, std::string& error, bool* refused_by_trust, std::string* note) {
  const auto path = walk_path(name, PathTrust::links, error, nullptr, refused_by_trust);
  if (!path) return false;
  const int directory = path->directory.get();
  const char directory_attribute = path->kernel_link ? char{0} : path->directory_attribute;
  struct stat status {};
  const bool there =
      ::fstatat(directory, path->leaf.c_str(), &status, path->kernel_link ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
  if (there && S_ISDIR(status.st_mode)) {
    error = system_reason(EISDIR);
    return false;
  }
  if (!there && (errno != ENOENT || path->kernel_link)) {
    error = system_reason();
    return false;
  }
  const bool mounted =
      there && !path->kernel_link && is_mount_root(directory, path->leaf.c_str(), path->directory_status);
  const char file_attribute =
      there && !path->kernel_link ? unchangeable_attribute(directory, path->leaf.c_str()) : char{0};
  const ScreenPlan plan =
      plan_screen(path->directory_status, there ? &status : nullptr, mounted, ::geteuid(), directory_attribute,
                  file_attribute);
  if (plan.way == ScreenWay::refuse) {
    error = plan.said;
    if (refused_by_trust != nullptr) *refused_by_trust = plan.refused_by_trust;
    return false;
  }
  if (note != nullptr && plan.way == ScreenWay::in_place) *note = plan.said;
  if (there) {
    // Replaced or rewritten in place, it must be a file the user may write.
    if (::faccessat(directory, path->leaf.c_str(), W_OK, AT_EACCESS) == 0) return true;
    error = system_reason();
    return false;
  }
  if (::faccessat(directory, ".", W_OK | X_OK, AT_EACCESS) != 0) {
    const std::string reason = system_reason();  // before getcwd can change errno
    error = "directory " + shown_directory(path->directory_name) + " may not be written: " + reason;
    return false;
  }
  return true;
}

}  // namespace linepik
