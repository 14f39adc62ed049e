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

// Directories, by device and inode: see WalkMemo.
class DirectorySet {
 public:
  bool contains(const struct stat& directory) const;
  void add(const struct stat& directory);

 private:
  std::vector<std::pair<dev_t, ino_t>> seen_;
};

// What the walks of one Files object learn once for a whole run, since a
// run on a small data file is mostly start-up. A run never changes its
// current directory, so every walk from there starts at the one directory
// held here: opened at the first such walk, for reading where the user may
// read it (a screen's rename there is synced through it), and looked at
// anew by each walk. The effective user, which a run never changes, is
// asked once. `trusted` holds the directories whose ancestors a root walk
// found trusted (only root could have changed what is above them since,
// so each is climbed once); `swept` those cleared of killed runs'
// temporaries. Both screens, or LINEPIK.CFG and the data file, mostly
// share one. What a walk ends in may be the directory held here: whatever
// holds it must go before the memo does.
class WalkMemo {
 public:
  // The current directory; -1 with errno set when it cannot be opened.
  int current_directory();
  // Whether current_directory() is open for reading.
  bool current_readable() const { return current_readable_; }
  uid_t user();
  DirectorySet trusted;
  DirectorySet swept;

 private:
  Descriptor current_;
  bool current_readable_ = false;
  std::optional<uid_t> user_;
};

// The directory a walk ends in: one the walk opened, which goes with it,
// or the current directory a WalkMemo holds, which stays with the memo.
class WalkDirectory {
 public:
  WalkDirectory() = default;
  explicit WalkDirectory(Descriptor owned) : owned_(std::move(owned)), fd_(owned_.get()) {}
  static WalkDirectory held_by(WalkMemo& memo);
  WalkDirectory(WalkDirectory&& other) noexcept
      : owned_(std::move(other.owned_)), fd_(std::exchange(other.fd_, -1)), readable_(other.readable_) {}
  WalkDirectory& operator=(WalkDirectory&& other) noexcept {
    if (this != &other) {
      owned_ = std::move(other.owned_);
      fd_ = std::exchange(other.fd_, -1);
      readable_ = other.readable_;
    }
    return *this;
  }
  int get() const { return fd_; }
  // Open for reading, so that it can be synced and read as it is.
  bool readable() const { return readable_; }

 private:
  Descriptor owned_;
  int fd_ = -1;
  bool readable_ = false;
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
  WalkDirectory directory;       // the directory that holds `leaf`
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

class ScreenCalls;

// The walk of `name`; nullopt, with the cause in `error`, when a link is
// refused, a directory on the way is untrusted or missing, or the system
// refuses a step. A missing last component is no failure. `memo`, when
// given, is the walks' memo of its Files object (see WalkMemo).
// `refused_by_trust`, when given, is set when the cause is a link refused
// by the rule of links, not the system. `leaf_calls`, when given, takes
// the walk's look at its last component, as a screen's own look.
std::optional<WalkedPath> walk_path(const std::string& name, PathTrust trust, std::string& error,
                                    WalkMemo* memo = nullptr, bool* refused_by_trust = nullptr,
                                    ScreenCalls* leaf_calls = nullptr);

// `leaf` opened with `flags`: never through a link of its own, except a
// kernel link, which the kernel resolves. -1 with errno set on failure.
int open_leaf(const WalkedPath& path, int flags, mode_t mode = 0);

// For a walk that checks owners: the opened file is root's, of one link,
// writable by no group or other user, in a directory that lets no one else
// replace it.
bool trusted_file(const WalkedPath& path, const struct stat& file, std::string& error);

}  // namespace linepik
