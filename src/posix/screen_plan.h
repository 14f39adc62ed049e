#pragma once

// What a run does with the file a screen's name leads to, decided in one
// place, on what the walk holds: the directory it ended in and the file
// there as looked at or, once held open, as held. The run asks it of the
// file it holds and carries it out on those very descriptors; the checker
// asks it of the same walk's look.

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace linepik {

enum class ScreenWay {
  replace,   // a temporary beside it, renamed over it (or a new name)
  in_place,  // written into the file itself
  refuse,    // not written at all
};

struct ScreenPlan {
  ScreenWay way = ScreenWay::replace;
  // In place: what the run says of it, or empty; refused: the cause.
  std::string said;
  // Refused by a rule of trust, whose cause gives its own fix, not the
  // rights a user's refusal is fixed by.
  bool refused_by_trust = false;
};

// The plan for `file` in `directory`, null when no file is under the name
// yet; `mounted` tells that it is a mount point of its own. A regular file
// of one name where a rename over it is allowed is replaced whole; for
// root in a directory others may write, any regular file; what a rename
// cannot replace (a mount point, a device, a FIFO, a file of several
// names) is written in place, unless a rule refuses it.
// `directory_attribute` and `file_attribute` are what
// unchangeable_attribute gives of each: a file that no one may change is
// refused, and so is a screen to be made or replaced whole in a directory
// where no name may be added or removed, so that no temporary is left
// there that the run cannot remove.
// `user` is the one running (geteuid).
ScreenPlan plan_screen(const struct stat& directory, const struct stat* file, bool mounted, uid_t user,
                       char directory_attribute = 0, char file_attribute = 0);

// Whether the run is root's and the screen's directory is one where
// another user may add names: there a root run writes no regular file in
// place, and refuses anything else of several names.
bool root_in_shared_directory(const struct stat& directory, uid_t user);

}  // namespace linepik
