#pragma once

// Who could have changed what a run meets: the few facts every rule of
// trust asks (the walk's rule of links, a root run's rule of owners, what
// a screen may replace or write in place), each decided here once.

#include <sys/stat.h>

namespace linepik {

// Whether a user other than root and `user`, the one running, could add or
// replace a name in `directory`: its owner, who can always change its
// mode, or anyone its group or other write bit lets in. The group bits of
// a directory with an access list are the list's mask, so that bit also
// stands for every user and group the list lets write. A sticky bit keeps
// others' names from being replaced, not new ones from being made.
bool others_may_add_names(const struct stat& directory, uid_t user);

// Whether no one but root may add or replace a name in `directory`: root's,
// writable by root alone.
bool only_root_may_add_names(const struct stat& directory);

// Whether nobody but root can replace `entry` in `directory`: no one else
// may add names there, or it is sticky (like /tmp) and the entry root's,
// which only root may then rename or remove.
bool only_root_may_replace(const struct stat& directory, const struct stat& entry);

// Whether `file` has names besides the one it was reached by, any of
// which may be another user's where the system lets any user hard-link
// any file (fs.protected_hardlinks=0).
bool has_several_names(const struct stat& file);

}  // namespace linepik
