#pragma once

// A name walked one component at a time, so that no link on the way is
// followed that another user could have put there, and, for a root run,
// nothing on the way to what it reads is a file or directory another user
// can change. What a walk ends in is a directory held open and a name in
// it: the file is then opened, created, renamed and synced relative to
// that directory, so nothing between the check and the use can be swapped.

#include <sys/stat.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "posix/descriptor.h"

namespace linepik {

enum class PathTrust {
  // A link is followed only where no other user could have placed it: in
  // a directory no user but root and the one running may add names to
  // (sticky or not), whoever owns the link. A root run further follows a
  // link only when it is root's, of one link.
  links,
  // The same, and for a root run also: every directory on the way (for a
  // relative name the current directory and its ancestors too) is
  // writable by root alone, or sticky with the entry root's; and the file
  // itself is root's, of one link, and not writable by group or others.
  // LINEPIK.CFG and the data file decide what root writes and shows.
  root_owned,
};

// Directories, by device and inode, of which one Files object has already
// learnt something: those whose ancestors a root walk found trusted, and
// those a run has cleared of killed runs' temporaries. Both screens, or
// LINEPIK.CFG and the data file, mostly share one, and a run on a small
// data file is mostly start-up.
class DirectorySet {
 public:
  bool contains(const struct stat& directory) const;
  void add(const struct stat& directory);

 private:
  std::vector<std::pair<dev_t, ino_t>> seen_;
};

// The user's name as /etc/passwd gives it; empty for a uid without an
// account. The file is read with the system's own calls: neither the C
// library's lookup nor a C++ stream can be linked into the static program
// without the system's modules at run time.
std::string account_of(uid_t uid);

// An owner as a message names it: "linepik (uid 999)", or "uid 999" for
// one without an account.
std::string owner_text(uid_t uid);

// A WalkedPath's directory_name as a message names it: the current
// directory by its full name ("." when the system cannot name it).
std::string shown_directory(const std::string& directory_name);

struct WalkedPath {
  Descriptor directory;          // the directory that holds `leaf`
  struct stat directory_status {};
  char directory_attribute = 0;  // its unchangeable_attribute, from the same look
  std::string directory_name;    // as walked, for messages; "" for the current directory
  std::string leaf;              // a name in `directory`; "." for a name that ends in "/"
  bool through_link = false;     // the name itself is a link that led to `leaf`
  // `leaf` is a link of the process file system (/proc/self/fd/1 behind
  // /dev/stdout): its text, such as "pipe:[8]" or "/x (deleted)", names
  // no path, and only the kernel's own resolution opens what it stands for.
  bool kernel_link = false;
  bool checks_owners = false;    // a root run walking PathTrust::root_owned
  // What the walk saw under `leaf`, itself no link, when it saw it (the
  // name may lead to another file by now); none for a missing name.
  std::optional<struct stat> leaf_status;
};

// The walk of `name`; nullopt, with the cause in `error`, when a link is
// refused, a directory on the way is untrusted or missing, or the system
// refuses a step. A missing last component is no failure. `trusted`, when
// given, holds the directories whose ancestors a root walk found trusted
// before: only root could have changed what is above them since, so each
// is climbed once. `refused_by_trust`, when given, is set when the cause is a link
// refused by the rule of links, not the system.
std::optional<WalkedPath> walk_path(const std::string& name, PathTrust trust, std::string& error,
                                    DirectorySet* trusted = nullptr, bool* refused_by_trust = nullptr);

// `leaf` opened with `flags`: never through a link of its own, except a
// kernel link, which the kernel resolves. -1 with errno set on failure.
int open_leaf(const WalkedPath& path, int flags, mode_t mode = 0);

// For a walk that checks owners: the opened file is root's, of one link,
// writable by no group or other user, in a directory that lets no one else
// replace it.
bool trusted_file(const WalkedPath& path, const struct stat& file, std::string& error);

}  // namespace linepik
