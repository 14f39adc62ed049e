/*
 * Answers questions of ownership and write access purely from status records the caller has
 * already fetched; nothing here touches the file system.
 */
#include "posix/trust.h"

namespace linepik {

bool others_may_add_names(const struct stat& directory, uid_t user) {
  if (directory.st_uid != 0 && directory.st_uid != user) return true;
  // Mode 0775 gives true even when `user` owns the directory.
  return (directory.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

bool only_root_may_add_names(const struct stat& directory) {
  return directory.st_uid == 0 && (directory.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool only_root_may_replace(const struct stat& directory, const struct stat& entry) {
  if (only_root_may_add_names(directory)) return true;
  // In a root-owned directory of mode 1777, an entry of root's passes and one of uid 1000 does
  // not.
  return directory.st_uid == 0 && (directory.st_mode & S_ISVTX) && entry.st_uid == 0;
}

bool has_several_names(const struct stat& file) { return file.st_nlink > 1; }

}  // namespace linepik
