#include "posix/safe_path.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <string_view>
#include <vector>

#include "posix/linux_calls.h"
#include "posix/posix_screen_file.h"
#include "posix/system_files.h"
#include "posix/trust.h"

namespace linepik {
namespace {

// As many links as the kernel follows in one name.
constexpr int most_links = 40;

// The components of `name` in order, put in front of `left`. Empty ones
// and "." go, except at the end: a name that ends in "/" or "/." ends in
// ".", so that its last part must be a directory.
void push_components(std::string_view name, std::deque<std::string>& left) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = name.find('/', start);
    const bool final = end == std::string_view::npos;
    const std::string_view part = name.substr(start, final ? std::string_view::npos : end - start);
    if (part.empty() || part == ".") {
      if (final && (part == "." || start > 0)) parts.emplace_back(".");
    } else {
      parts.emplace_back(part);
    }
    if (final) break;
    start = end + 1;
  }
  left.insert(left.begin(), parts.begin(), parts.end());
}

std::string joined(const std::string& directory, const std::string& leaf) {
  if (directory.empty()) return leaf;
  return directory.ends_with('/') ? directory + leaf : directory + "/" + leaf;
}

// The current directory as getcwd() names it; "." when it cannot.
std::string current_directory() {
  char name[PATH_MAX];
  return ::getcwd(name, sizeof name) ? name : ".";
}


const char* const own_user_fix = ", or run the job as a user of its own";

std::string untrusted_directory(const std::string& directory, const struct stat& status, const std::string& entry,
                                const struct stat& entry_status) {
  const std::string at = "the directory " + directory + " on its way ";
  if (status.st_uid != 0) {
    return at + "belongs to " + owner_text(status.st_uid) +
           ", who could replace what is in it: chown root " + directory + own_user_fix;
  }
  if (status.st_mode & S_ISVTX) {
    return at + "is shared (sticky), and " + entry + " in it belongs to " + owner_text(entry_status.st_uid) +
           ": chown root " + entry + own_user_fix;
  }
  return at + "is writable by group or others, who could replace what is in it: chmod go-w " + directory +
         own_user_fix;
}

std::string another_users_link(const struct stat& link) {
  return "a symbolic link of another user (uid " + std::to_string(link.st_uid) + ") is not followed";
}

// A link's text cannot be changed, only the link replaced, by who can
// write its directory; but the owner of a link says nothing of who put it
// where it is, since anyone who may write a directory may rename into it
// a link of the running user's (from a directory both may write), or of
// root's, or, where any user may hard-link any file
// (fs.protected_hardlinks=0), make it a second name of one. So every run
// follows a link only where no other user could have placed it: in a
// directory no other user may add names to; a sticky one lets anyone add
// names. A root run further follows root's links alone, of one name only.
bool link_may_be_followed(const struct stat& directory, const struct stat& link, uid_t user, std::string& error) {
  const bool root = user == 0;
  const std::string run = root ? "a root run" : "a run";
  const std::string fix = ": name the file it should lead to instead" +
                          std::string(root ? own_user_fix : ", or keep the link in a directory only this user may write");
  if (root && link.st_uid != 0) {
    error = another_users_link(link);
  } else if (directory.st_uid != 0 && directory.st_uid != user) {
    error = run + " follows no symbolic link in a directory of another user (uid " +
            std::to_string(directory.st_uid) + "), who could have put it there" + fix;
  } else if (others_may_add_names(directory, user)) {
    error = run + " follows no symbolic link in a directory that group or others may write, sticky or not, "
            "where another user could have put it" + fix;
  } else if (root && has_several_names(link)) {
    error = "a root run follows no symbolic link of " + std::to_string(link.st_nlink) +
            " links, whose other names another user may have made" + fix;
  } else {
    return true;
  }
  return false;
}

// The text of the link `name` in `directory`, whose status is `held`,
// read from the very link whose owner is checked here, so that no other
// can be slipped in between.
bool read_link(int directory, const struct stat& held, const std::string& name, uid_t user, std::string& text,
               std::string& error) {
  HeldLink link;
  struct stat status {};
  if (!link.open(directory, name) || !link.status(status)) {
    error = system_reason();
    return false;
  }
  if (!S_ISLNK(status.st_mode)) {  // replaced since it was seen
    error = system_reason(ELOOP);
    return false;
  }
  if (!link_may_be_followed(held, status, user, error)) return false;
  char target[PATH_MAX];
  const ssize_t size = link.read(target, sizeof target);
  if (size < 0 || static_cast<std::size_t>(size) == sizeof target) {
    error = system_reason(size < 0 ? errno : ENAMETOOLONG);
    return false;
  }
  text.assign(target, static_cast<std::size_t>(size));
  return true;
}

// Climbs from the directory `start` by its ".." to the root; the status of
// each directory on the way, `start`'s first, goes into `chain`. The
// root's descriptor, or -1 with errno set.
int climb_to_root(int start, const struct stat& start_status, std::vector<struct stat>& chain) {
  constexpr std::size_t deepest = 4096;
  chain.assign(1, start_status);
  // `start` stays the caller's: only the directories above it are held.
  Descriptor above;
  int at = start;
  while (true) {
    Descriptor parent(open_directory(at, "..", false));
    struct stat status {};
    if (parent.get() < 0 || ::fstat(parent.get(), &status) != 0) return -1;
    if (status.st_dev == chain.back().st_dev && status.st_ino == chain.back().st_ino) return parent.release();
    if (chain.size() == deepest) {
      errno = ELOOP;
      return -1;
    }
    chain.push_back(status);
    above = std::move(parent);
    at = above.get();
  }
}

// "/" as the place to walk from, checked when owners are.
bool start_at_root(WalkedPath& path, std::string& error) {
  path.directory = WalkDirectory(Descriptor(open_directory(AT_FDCWD, "/", false)));
  if (path.directory.get() < 0 ||
      look_at_directory(path.directory.get(), path.directory_status, path.directory_attribute) != 0) {
    error = system_reason();
    return false;
  }
  path.directory_name = "/";
  if (path.checks_owners && !only_root_may_replace(path.directory_status, path.directory_status)) {
    error = untrusted_directory("/", path.directory_status, "/", path.directory_status);
    return false;
  }
  return true;
}

// The name of the ancestor `up` levels above the current directory.
std::string ancestor_name(const std::string& current, std::size_t up) {
  std::string name = current;
  for (; up > 0 && name.size() > 1; --up) {
    const std::size_t slash = name.rfind('/');
    name.resize(slash == 0 ? 1 : slash);
  }
  return name;
}

// A directory reached by no walk from / (the current directory, one behind
// /proc/self/cwd) and each directory above it must keep what is in them:
// another user who could rename one could put another directory in its
// place. Checked from the top, the first to fix first; `named` names the
// directory in messages, none for the current one, whose name is asked
// only for a message.
bool check_ancestors(const struct stat& current, int current_fd, const std::string* named, DirectorySet* trusted,
                     std::string& error) {
  if (trusted && trusted->contains(current)) return true;
  std::vector<struct stat> chain;
  const Descriptor root(climb_to_root(current_fd, current, chain));
  if (root.get() < 0) {
    error = system_reason();
    return false;
  }
  const std::size_t top = chain.size() - 1;
  const auto ancestor = [&](std::size_t up) { return ancestor_name(named ? *named : current_directory(), up); };
  if (!only_root_may_replace(chain[top], chain[top])) {
    error = untrusted_directory(ancestor(top), chain[top], ancestor(top), chain[top]);
    return false;
  }
  for (std::size_t up = top; up > 0; --up) {
    if (!only_root_may_replace(chain[up], chain[up - 1])) {
      error = untrusted_directory(ancestor(up), chain[up], ancestor(up - 1), chain[up - 1]);
      return false;
    }
  }
  if (trusted) trusted->add(current);
  return true;
}

bool start_at_current(WalkedPath& path, WalkMemo* memo, std::string& error) {
  path.directory =
      memo ? WalkDirectory::held_by(*memo) : WalkDirectory(Descriptor(open_directory(AT_FDCWD, ".", false)));
  if (path.directory.get() < 0 ||
      look_at_directory(path.directory.get(), path.directory_status, path.directory_attribute) != 0) {
    error = system_reason();
    return false;
  }
  path.directory_name.clear();
  DirectorySet* trusted = memo ? &memo->trusted : nullptr;
  if (!path.checks_owners || (trusted && trusted->contains(path.directory_status))) return true;
  return check_ancestors(path.directory_status, path.directory.get(), nullptr, trusted, error);
}

}  // namespace

std::string account_of(uid_t uid) {
  const std::string wanted = std::to_string(uid);
  for (const auto& fields : entries_of("/etc/passwd")) {
    if (fields.size() > 2 && fields[2] == wanted) return fields[0];
  }
  return {};
}

std::string owner_text(uid_t uid) {
  const std::string name = account_of(uid);
  return name.empty() ? "uid " + std::to_string(uid) : name + " (uid " + std::to_string(uid) + ")";
}

std::string shown_directory(const std::string& directory_name) {
  return directory_name.empty() ? current_directory() : directory_name;
}

int WalkMemo::current_directory() {
  if (current_.get() < 0) {
    current_ = Descriptor(open_at_retrying(AT_FDCWD, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    current_readable_ = current_.get() >= 0;
    if (!current_readable_) current_ = Descriptor(open_directory(AT_FDCWD, ".", false));
  }
  return current_.get();
}

WalkDirectory WalkDirectory::held_by(WalkMemo& memo) {
  WalkDirectory directory;
  directory.fd_ = memo.current_directory();
  directory.readable_ = memo.current_readable();
  return directory;
}

uid_t WalkMemo::user() {
  if (!user_) user_ = ::geteuid();
  return *user_;
}

bool DirectorySet::contains(const struct stat& directory) const {
  return std::find(seen_.begin(), seen_.end(), std::pair{directory.st_dev, directory.st_ino}) != seen_.end();
}

void DirectorySet::add(const struct stat& directory) {
  if (!contains(directory)) seen_.emplace_back(directory.st_dev, directory.st_ino);
}

std::optional<WalkedPath> walk_path(const std::string& name, PathTrust trust, std::string& error, WalkMemo* memo,
                                    bool* refused_by_trust, ScreenCalls* leaf_calls) {
  WalkedPath path;
  const uid_t user = memo ? memo->user() : ::geteuid();
  path.checks_owners = trust == PathTrust::root_owned && user == 0;
  DirectorySet* trusted = memo ? &memo->trusted : nullptr;
  std::deque<std::string> left;
  push_components(name, left);
  if (left.empty()) {
    error = system_reason(ENOENT);
    return std::nullopt;
  }
  if (!(name.starts_with('/') ? start_at_root(path, error) : start_at_current(path, memo, error))) return std::nullopt;
  int links = 0;
  // Never empty here: a link's text that names nothing is refused below,
  // and the last part returns.
  while (true) {
    const std::string part = std::move(left.front());
    left.pop_front();
    const bool last = left.empty();
    const int directory = path.directory.get();
    struct stat status {};
    const int looked = last && leaf_calls ? leaf_calls->look_at_name(directory, part.c_str(), &status)
                                          : ::fstatat(directory, part.c_str(), &status, AT_SYMLINK_NOFOLLOW);
    if (looked != 0) {
      if (errno == ENOENT && last) {
        path.leaf = part;
        return path;
      }
      error = system_reason();
      return std::nullopt;
    }
    const std::string entry = joined(path.directory_name, part);
    // Neither "." nor ".." is an entry anyone can replace; every
    // directory above one was checked on the way down.
    const bool an_entry = part != "." && part != "..";
    // For a root run, a link that passes is in a directory that keeps it.
    if (S_ISLNK(status.st_mode) && !link_may_be_followed(path.directory_status, status, user, error)) {
      if (refused_by_trust != nullptr) *refused_by_trust = true;
      return std::nullopt;
    }
    if (S_ISLNK(status.st_mode) && on_process_file_system(directory)) {
      if (last) {
        path.kernel_link = true;
        path.leaf = part;
        return path;
      }
      // A directory behind such a link (/proc/self/cwd) is entered the
      // kernel's way too, below.
    } else if (S_ISLNK(status.st_mode)) {
      if (++links > most_links) {
        error = system_reason(ELOOP);
        return std::nullopt;
      }
      std::string target;
      if (!read_link(directory, path.directory_status, part, user, target, error)) return std::nullopt;
      if (last) path.through_link = true;
      push_components(target, left);
      if (left.empty()) {  // an empty link text names nothing
        error = system_reason(ENOENT);
        return std::nullopt;
      }
      if (target.starts_with('/') && !start_at_root(path, error)) return std::nullopt;
      continue;
    } else if (last) {
      path.leaf = part;
      path.leaf_status = status;
      return path;
    }
    Descriptor next(open_directory(directory, part.c_str(), S_ISLNK(status.st_mode)));
    struct stat next_status {};
    char next_attribute = 0;
    if (next.get() < 0 || look_at_directory(next.get(), next_status, next_attribute) != 0) {
      error = system_reason();
      return std::nullopt;
    }
    // What was seen may have been swapped for another directory since.
    if (path.checks_owners && an_entry && !only_root_may_replace(path.directory_status, next_status)) {
      error = untrusted_directory(shown_directory(path.directory_name), path.directory_status, entry, next_status);
      return std::nullopt;
    }
    std::string next_name = entry;
    // Behind a kernel link the directory can be any at all: its own
    // ancestors were never walked. Its link's text names it, if anything.
    if (path.checks_owners && S_ISLNK(status.st_mode)) {
      std::string target;
      if (!read_link(directory, path.directory_status, part, user, target, error)) return std::nullopt;
      if (target.starts_with('/')) next_name = target;
      if (!check_ancestors(next_status, next.get(), &next_name, trusted, error)) return std::nullopt;
    }
    path.directory = WalkDirectory(std::move(next));
    path.directory_status = next_status;
    path.directory_attribute = next_attribute;
    path.directory_name = std::move(next_name);
  }
}

int open_leaf(const WalkedPath& path, int flags, mode_t mode) {
  return open_at_retrying(path.directory.get(), path.leaf.c_str(), path.kernel_link ? flags : flags | O_NOFOLLOW,
                          mode);
}

bool trusted_file(const WalkedPath& path, const struct stat& file, std::string& error) {
  if (!path.checks_owners) return true;
  const std::string name = joined(path.directory_name, path.leaf);
  if (file.st_uid != 0) {
    error = "it belongs to " + owner_text(file.st_uid) +
            ", and a root run trusts only root's files: chown root " + name + own_user_fix;
    return false;
  }
  if (file.st_mode & (S_IWGRP | S_IWOTH)) {
    error = "it is writable by group or others, and a root run trusts no file others can change: chmod go-w " + name +
            own_user_fix;
    return false;
  }
  // A second name may be another user's, made where the system lets any
  // user hard-link any file (fs.protected_hardlinks=0): a link to a file
  // root alone may read would show it on a screen.
  if (has_several_names(file)) {
    error = "it has " + std::to_string(file.st_nlink) +
            " links, and a root run trusts no file that another user may have linked in: remove the names it "
            "should not have (find / -xdev -samefile " + name + ")" + own_user_fix;
    return false;
  }
  if (!only_root_may_replace(path.directory_status, file)) {
    error = untrusted_directory(shown_directory(path.directory_name), path.directory_status, name, file);
    return false;
  }
  return true;
}

}  // namespace linepik
