#include "posix/posix_screen_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/temporary_name.h"
#include "posix/descriptor.h"
#include "posix/linux_calls.h"
#include "posix/posix_clock.h"
#include "posix/posix_input_file.h"
#include "posix/safe_path.h"
#include "posix/screen_plan.h"
#include "posix/stale_temporaries.h"

namespace linepik {
namespace {

using std::chrono::milliseconds;

// A screen's wait for whatever holds its file, for screen_wait_bound in
// counted steps.
class HolderWait {
 public:
  explicit HolderWait(ScreenCalls& calls) : calls_(calls), wait_(screen_wait_bound, calls.now()) {}

  // One pause; false, with none, once the bound has passed.
  bool pause() {
    const milliseconds step = next_step();
    if (step.count() == 0) return false;
    calls_.pause(step);
    wait_.count(step);
    return true;
  }

  // Until `fd` takes bytes again; false once the bound has passed. An
  // error or a hang-up counts as ready: the next write reports it.
  bool until_writable(int fd) {
    while (true) {
      const milliseconds step = next_step();
      if (step.count() == 0) return false;
      const int count = calls_.wait_writable(fd, static_cast<int>(step.count()));
      if (count > 0 || (count < 0 && errno != EINTR)) return true;
      // A step counts whole, also one a signal cut short: signals over and
      // over under a frozen clock end the wait, never keep it going.
      wait_.count(step);
    }
  }

 private:
  milliseconds next_step() const { return wait_.next_step(calls_.now()); }

  ScreenCalls& calls_;
  StepWait wait_;
};

// Screens are opened without blocking, so a FIFO whose reader takes
// nothing makes the write wait here, within the bound, not for ever.
bool write_all(ScreenCalls& calls, int fd, std::string_view bytes, HolderWait& wait, std::string& error) {
  while (!bytes.empty()) {
    const ssize_t count = calls.write(fd, bytes.data(), bytes.size());
    if (count > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(count));
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!wait.until_writable(fd)) {
        error = "its reader took nothing for " + screen_wait_bound_text();
        return false;
      }
    } else {
      if (count == 0) errno = ENOSPC;
      error = system_reason();
      return false;
    }
  }
  return true;
}

// Devices and pipes cannot be synced; that is no failure.
bool sync(ScreenCalls& calls, int fd, std::string& error) {
  if (calls.sync(fd) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP) return true;
  error = system_reason();
  return false;
}

// A rename is on the disk only once its directory is: synced through the
// walk's own descriptor where that is open for reading (the current
// directory a run holds), else opened for reading. A directory that cannot
// be opened for reading (one the user may write and enter, but not read)
// cannot be synced either.
bool sync_directory(ScreenCalls& calls, const WalkDirectory& directory, std::string& error) {
  if (directory.readable()) return sync(calls, directory.get(), error);
  const int fd = calls.open_at(directory.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = system_reason();
    return false;
  }
  const Descriptor opened(fd);
  return sync(calls, fd, error);
}

// Bytes at `offset` of a regular file, every one, or false with errno set.
bool write_at(ScreenCalls& calls, int fd, std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t count = calls.write_at(fd, bytes.data(), bytes.size(), offset);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      if (count == 0) errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
    offset += count;
  }
  return true;
}

// Room on the disk for `bytes` at `offset` of a screen written in place,
// had before any byte of the old screen is overwritten, so that a full
// disk fails the write with the old screen whole. Where the system cannot
// reserve, the bytes past the old end are written first. A reservation
// that fails leaves the file as long as it was.
bool reserve(ScreenCalls& calls, int fd, off_t offset, std::string_view bytes, std::string& error) {
  struct stat status {};
  if (calls.look_at_descriptor(fd, &status) != 0) {
    error = system_reason();
    return false;
  }
  const off_t end = offset + static_cast<off_t>(bytes.size());
  const off_t old_end = std::max(status.st_size, offset);
  if (end <= old_end) return true;
  int cause = calls.reserve(fd, old_end, end - old_end) == 0 ? 0 : errno;
  if (cause == EOPNOTSUPP || cause == EINVAL) {
    cause = write_at(calls, fd, bytes.substr(static_cast<std::size_t>(old_end - offset)), old_end) ? 0 : errno;
  }
  if (cause == 0) return true;
  [[maybe_unused]] const int ignored = calls.truncate(fd, status.st_size);
  error = system_reason(cause);
  return false;
}

// Written straight into the file the name leads to: devices, FIFOs, the
// run's own descriptor, a mount point and a file of several names keep
// working. A regular file is overwritten from its start once the room for
// the new screen is had, and cut to the new length at the commit: a full
// disk leaves the old screen; a write that fails later leaves the new
// screen's start on the old one's rest. `note` is what the run says of it.
class InPlaceScreen final : public ScreenFile {
 public:
  InPlaceScreen(Descriptor fd, bool regular, std::string note, const HolderWait& wait, ScreenCalls& calls)
      : fd_(std::move(fd)), regular_(regular), note_(std::move(note)), wait_(wait), calls_(calls) {}

  bool write(std::string_view bytes, std::string& error) override {
    if (regular_ && !reserve(calls_, fd_.get(), written_, bytes, error)) return false;
    if (!write_all(calls_, fd_.get(), bytes, wait_, error)) return false;
    written_ += static_cast<off_t>(bytes.size());
    return true;
  }

  // A screen must be on the disk when the run says it is finished.
  bool commit(std::string& error) override {
    if (regular_ && calls_.truncate(fd_.get(), written_) != 0) {
      error = system_reason();
      return false;
    }
    if (!sync(calls_, fd_.get(), error)) return false;
    if (calls_.close(fd_.release()) != 0) {
      error = system_reason();
      return false;
    }
    return true;
  }

  std::string note() const override { return note_; }

 private:
  Descriptor fd_;
  bool regular_;
  std::string note_;
  off_t written_ = 0;
  HolderWait wait_;
  ScreenCalls& calls_;
};

// The status of the file held open, a regular file's taken under its lock:
// what is decided on it holds until the file is written.
bool lock_and_look(int fd, struct stat& held, HolderWait& wait, ScreenCalls& calls, std::string& error);

// Whether `file` is one the run read (LINEPIK.CFG, the data file), which
// no screen may take the place of; the cause in `error`.
bool over_input(const struct stat& file, const std::vector<FileIdentity>& inputs, std::string& error) {
  if (std::find(inputs.begin(), inputs.end(), file_identity(file)) == inputs.end()) return false;
  error = screen_over_input_cause();
  return true;
}

// The file a screen replaces, held by itself since it was looked at, so
// that what it gives the new one (its ACL and extended attributes) is its
// own, whatever another run renames over the name meanwhile.
struct OldFile {
  Descriptor held;  // -1 where the system holds no file without opening it
  struct stat status {};
};

// The file under `name` in `directory` (of status `directory_status`),
// just looked at as `looked`, held, and its marks taken from it; false
// with `look_again` set when the name led to another file by then. Where
// the system holds no file without opening it, the marks are the name's.
bool hold_old_file(ScreenCalls& calls, int directory, const char* name, const struct stat& directory_status,
                   const struct stat& looked, OldFile& old, FileMarks& marks, bool& look_again, std::string& error) {
  old.status = looked;
  old.held = Descriptor(hold_file(calls, directory, name));
  if (old.held.get() < 0) {
    if (errno != ENOTSUP) {
      look_again = errno == ENOENT;
      error = system_reason();
      return false;
    }
    marks = file_marks(directory, name, directory_status);
    return true;
  }
  struct stat status {};
  if (calls.look_at_held(old.held.get(), directory_status, &status, &marks) != 0) {
    error = system_reason();
    return false;
  }
  if (status.st_dev != looked.st_dev || status.st_ino != looked.st_ino) {
    look_again = true;
    return false;
  }
  return true;
}

// What the old file had that the new one is given at the commit: its
// owner and group where the system allows it (root), else at least its
// group where the user is a member of it; its extended attributes and ACL
// as far as this user may set them, and no ACL where it had none; its
// permission bits, but never more open than it was: an old file whose ACL
// the new one could not take gives its group no more than the ACL's group
// entry did, not the mask its group bits stood for. What could not be
// kept is said once, in `lost`.
bool keep_old_file(ScreenCalls& calls, const OldFile& old, int fd, uid_t user, std::string& lost,
                   std::string& error) {
  // The new file is the user's: where the old one is too, the first change
  // asked for the group alone, and the second would ask the same.
  if (calls.change_owner(fd, old.status.st_uid, old.status.st_gid) != 0 && old.status.st_uid != user) {
    [[maybe_unused]] const int ignored = calls.change_owner(fd, static_cast<uid_t>(-1), old.status.st_gid);
  }
  KeptAttributes kept;
  if (!keep_extended_attributes(calls, old.held.get(), fd, kept, error)) return false;
  mode_t mode = old.status.st_mode & 0777;
  if (kept.group_without_acl) {
    const mode_t group = *kept.group_without_acl & (mode >> 3) & 07;
    mode = (mode & ~mode_t{070}) | (group << 3);
  }
  if (calls.change_mode(fd, mode) != 0) {
    error = system_reason();
    return false;
  }
  lost = kept.lost;
  if (kept.group_without_acl) lost += ", so its group keeps only the access its ACL's group entry gave";
  return true;
}

// A temporary in the screen's directory, so that the rename stays on one
// file system; created exclusively, so that nothing already there, a
// planted link included, is ever opened.
int create_temporary(ScreenCalls& calls, int directory, mode_t mode, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = calls.temporary_leaf();
    // Nothing allocates after the open: the caller takes it over at once.
    const int fd =
        calls.open_at(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// How often a run gives the screen's own temporary name again after
// finding it free once more (a stale file removed, or another run's
// renamed away) before it takes a fresh one.
constexpr int own_name_tries = 3;

// A screen written whole to a temporary file beside its name, then renamed
// over the name: a reader sees the old screen or the new one, never a mix,
// and a run that fails or is killed leaves the old screen as it was.
// Both names are in the directory that the screen's name was walked to.
// A name that is a mount point of its own, which a rename cannot replace
// (EBUSY), is written in place instead, from the copy of its bytes the
// screen holds.
//
// Where the file system has files of no name, the temporary is one: it is
// named only once it is whole and synced, under the screen's own
// temporary name (screen_temporary_leaf), then renamed over the screen. A
// run killed before that leaves nothing; one killed between the link and
// the rename leaves that name, which the next run of the screen finds
// when its own link is refused, and removes by the age rule of a killed
// run's temporary. Only when the name is taken by what may be a live
// run's does the run take a fresh name and read the directory for killed
// runs' temporaries, as a run does always where files of no name are not
// to be had: the directory is read only when something may be in it.
class ReplacingScreen final : public ScreenFile {
 public:
  ReplacingScreen(const WalkedPath& path, OldFile* old, uid_t user, const std::vector<FileIdentity>& inputs,
                  const HolderWait& wait, ScreenCalls& calls)
      : directory_status_(path.directory_status),
        user_(user),
        name_(path.leaf),
        inputs_(inputs),
        wait_(wait),
        calls_(calls) {
    if (old) {
      replaces_ = true;
      old_ = std::move(*old);
    }
  }
  ~ReplacingScreen() override {
    if (named_) calls_.unlink(directory_.get(), temporary_.c_str());
  }

  int directory() const { return directory_.get(); }

  // The temporary just made in `directory`, under the name `temporary`,
  // or of no name when that is empty: from here on the screen removes it,
  // and nothing here can throw. The walk's own descriptor of the directory
  // is taken over, not duplicated: the walk ends with the screen made.
  void take_temporary(WalkDirectory& directory, int fd, std::string&& temporary) noexcept {
    directory_ = std::move(directory);
    fd_ = Descriptor(fd);
    temporary_ = std::move(temporary);
    named_ = !temporary_.empty();
  }

  bool write(std::string_view bytes, std::string& error) override {
    written_.append(bytes);
    return write_all(calls_, fd_.get(), bytes, wait_, error);
  }

  bool commit(std::string& error) override {
    const bool unnamed = !named_;
    if (!finish(error)) return false;
    if (unnamed && !give_name(error, true)) return false;
    // A named temporary is closed before the rename, so that what its
    // close reports leaves the old screen; an unnamed one stays open
    // until it is in place: should another run remove its name meanwhile
    // (a stale file it saw there), it is named anew or, where the system
    // links a file once named no more (Linux), written anew under a name.
    if (!unnamed && !close_file(error)) return false;
    // What the name leads to now, through the directory the walk held,
    // just before the rename puts the screen there.
    struct stat there {};
    if (!inputs_.empty() && calls_.look_at_name(directory_.get(), name_.c_str(), &there) == 0 &&
        over_input(there, inputs_, error)) {
      return false;
    }
    int renamed = calls_.rename(directory_.get(), temporary_.c_str(), name_.c_str());
    for (int renamings = 0; renamed != 0 && errno == ENOENT && unnamed && fd_.get() >= 0 && renamings < own_name_tries;
         ++renamings) {
      named_ = false;
      if (!give_name(error, false)) return false;
      renamed = calls_.rename(directory_.get(), temporary_.c_str(), name_.c_str());
    }
    if (renamed != 0) {
      if (errno == EBUSY) return write_in_place_instead(error);
      error = system_reason();
      return false;
    }
    named_ = false;
    if (sweep_) remove_stale_temporaries(directory_.get(), fd_.get(), calls_);
    std::string reason;
    if (fd_.get() >= 0 && calls_.close(fd_.release()) != 0) {
      unsynced_ = "its file could not be closed: " + system_reason();
    }
    if (!lost_.empty()) note_ = "is in place, but the new file could not keep the old one's " + lost_;
    // In place from here on, whatever the directory's sync gives.
    if (!sync_directory(calls_, directory_, reason)) unsynced_ = "its directory could not be synced: " + reason;
    return true;
  }

  std::string unsynced() const override { return unsynced_; }
  std::string note() const override { return note_; }

 private:
  // What the old file had, given to the new one, and the new one synced.
  bool finish(std::string& error) {
    if (replaces_ && !keep_old_file(calls_, old_, fd_.get(), user_, lost_, error)) return false;
    return sync(calls_, fd_.get(), error);
  }

  bool close_file(std::string& error) {
    if (calls_.close(fd_.release()) == 0) return true;
    error = system_reason();
    return false;
  }

  // The unnamed temporary's first name: the screen's own temporary name
  // when `own_name`, once what is there was a killed run's and is removed;
  // else, or when that stays taken, a fresh name (and the directory is
  // read at the end). Where the system links no such file, the screen is
  // written anew to a named temporary.
  bool give_name(std::string& error, bool own_name) {
    struct stat made {};
    bool made_known = false;
    for (int attempt = 0, own_tries = 0; attempt < 100; ++attempt) {
      temporary_ = own_name ? screen_temporary_leaf(name_) : calls_.temporary_leaf();
      if (calls_.link(fd_.get(), directory_.get(), temporary_.c_str()) == 0) {
        named_ = true;
        return true;
      }
      if (errno != EEXIST) return write_named_instead(error);
      if (!own_name) continue;
      if (!made_known) made_known = calls_.look_at_descriptor(fd_.get(), &made) == 0;
      if (made_known && ++own_tries <= own_name_tries &&
          free_if_stale(directory_.get(), temporary_.c_str(), made, calls_)) {
        continue;
      }
      own_name = false;
      sweep_ = true;
    }
    error = system_reason(EEXIST);
    return false;
  }

  // The screen written again, to a temporary made under a name of its own.
  bool write_named_instead(std::string& error) {
    const int fd = create_temporary(calls_, directory_.get(), replaces_ ? 0600 : 0666, temporary_);
    if (fd < 0) {
      error = system_reason();
      return false;
    }
    fd_ = Descriptor(fd);
    named_ = true;
    sweep_ = false;
    return write_all(calls_, fd_.get(), written_, wait_, error) && finish(error);
  }

  // A rename refused as busy: the file under the name held, and written in
  // place only when it is itself a mount point of its own, as any screen
  // written in place is; its old attributes stay. Anything else under the
  // name keeps the old screen, and the screen fails. Where the system
  // cannot tell every mount point, the refusal is taken for one, under the
  // same rules.
  bool write_in_place_instead(std::string& error) {
    calls_.unlink(directory_.get(), temporary_.c_str());
    named_ = false;
    fd_ = Descriptor();
    Descriptor fd(calls_.open_at(directory_.get(), name_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat held {};
    if (fd.get() < 0) {
      error = system_reason();
      return false;
    }
    if (!lock_and_look(fd.get(), held, wait_, calls_, error) || over_input(held, inputs_, error)) return false;
    const bool mounted = calls_.is_mount_root(fd.get(), "", directory_status_) || !tells_every_mount_root;
    const ScreenPlan plan = plan_screen(directory_status_, &held, mounted, user_);
    if (plan.way == ScreenWay::refuse) {
      error = plan.said;
      return false;
    }
    if (!mounted || plan.way != ScreenWay::in_place) {
      error = "its rename was refused as busy, yet it is no mount point of its own, which alone a run writes in "
              "place then: the old screen is kept";
      return false;
    }
    InPlaceScreen screen(std::move(fd), S_ISREG(held.st_mode), plan.said, wait_, calls_);
    if (!screen.write(written_, error) || !screen.commit(error)) return false;
    note_ = screen.note();
    return true;
  }

  WalkDirectory directory_;
  struct stat directory_status_ {};
  uid_t user_;
  std::string name_;
  bool replaces_ = false;
  OldFile old_;
  std::vector<FileIdentity> inputs_;
  std::string temporary_;
  bool named_ = false;  // the name temporary_ is the file's, to be removed should the screen fail
  bool sweep_ = false;  // the directory is to be read for killed runs' temporaries once in place
  std::string written_;
  std::string lost_;
  std::string unsynced_;
  std::string note_;
  Descriptor fd_;
  HolderWait wait_;
  ScreenCalls& calls_;
};

// Whether the system has no files of no name here, so that a temporary is
// made under a name from the start: the file system refuses them
// (EOPNOTSUPP), or the kernel knows none (EISDIR, from the directory
// opened for writing).
bool no_unnamed_files(int cause) { return cause == EOPNOTSUPP || cause == ENOTSUP || cause == EISDIR || cause == EINVAL; }

// What a screen is made with: its walk, the files it may not take the
// place of, and the calls and wait it makes.
struct ScreenJob {
  WalkedPath& path;
  WalkMemo& memo;
  const std::vector<FileIdentity>& inputs;
  HolderWait& wait;
  ScreenCalls& calls;
};

// A new screen gets 0666 less the umask; a replaced one is made 0600,
// whatever the umask, so that no other user opens it while it is written,
// and given what the old file had at the commit (keep_old_file).
// `directory_refused` tells that the directory may not be written. A
// temporary made under a name has the directory read for killed runs'
// temporaries, once a run.
std::unique_ptr<ScreenFile> replace_screen(const ScreenJob& job, OldFile* old, std::string& error,
                                           bool& directory_refused) {
  ScreenCalls& calls = job.calls;
  // Everything that allocates comes first: once the temporary exists,
  // nothing may throw before the screen owns its descriptor and its name.
  // The walk keeps its directory until then, for the screen written in
  // place should no temporary be made.
  const mode_t mode = old ? 0600 : 0666;
  auto screen = std::make_unique<ReplacingScreen>(job.path, old, job.memo.user(), job.inputs, job.wait, calls);
  std::string temporary;
  const int directory = job.path.directory.get();
  int fd = calls.open_unnamed(directory, mode);
  const bool named = fd < 0 && no_unnamed_files(errno);
  if (named) fd = create_temporary(calls, directory, mode, temporary);
  if (fd < 0) {
    directory_refused = errno == EACCES || errno == EPERM;
    error = system_reason();
    return nullptr;
  }
  screen->take_temporary(job.path.directory, fd, std::move(temporary));
  if (named && !job.memo.swept.contains(job.path.directory_status)) {
    job.memo.swept.add(job.path.directory_status);
    remove_stale_temporaries(screen->directory(), fd, calls);
  }
  return screen;
}

// Two runs never interleave in one file: each holds the lock, exclusive,
// from before its first byte is written until it is closed.
bool lock_within(ScreenCalls& calls, int fd, HolderWait& wait, std::string& error) {
  while (calls.lock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      error = "cannot lock it: " + system_reason();
      return false;
    }
    if (!wait.pause()) {
      error = "another writer held its lock for " + screen_wait_bound_text();
      return false;
    }
  }
  return true;
}

// The file `path` leads to, opened for writing without emptying it or
// creating it. Opened without blocking, a FIFO with no reader is refused
// at once.
Descriptor open_for_writing(ScreenCalls& calls, const WalkedPath& path, std::string& error) {
  const int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (path.kernel_link ? 0 : O_NOFOLLOW);
  Descriptor fd(calls.open_at(path.directory.get(), path.leaf.c_str(), flags));
  if (fd.get() < 0) {
    const int cause = errno;
    struct stat status {};
    const int looked = path.kernel_link ? ::fstatat(path.directory.get(), path.leaf.c_str(), &status, 0)
                                        : calls.look_at_name(path.directory.get(), path.leaf.c_str(), &status);
    const bool fifo = looked == 0 && S_ISFIFO(status.st_mode);
    error = cause == ENXIO && fifo ? "no program is reading the FIFO" : system_reason(cause);
  }
  return fd;
}

bool lock_and_look(int fd, struct stat& held, HolderWait& wait, ScreenCalls& calls, std::string& error) {
  // The kind of file alone, which nothing can change of a file held open.
  struct stat kind {};
  if (::fstat(fd, &kind) != 0) {
    error = system_reason();
    return false;
  }
  if (S_ISREG(kind.st_mode) && !lock_within(calls, fd, wait, error)) return false;
  if (calls.look_at_descriptor(fd, &held) != 0) {
    error = system_reason();
    return false;
  }
  return true;
}

// `fd`, locked and looked at by lock_and_look(), written in place.
std::unique_ptr<ScreenFile> write_in_place(Descriptor& fd, const struct stat& held, std::string note,
                                           const HolderWait& wait, ScreenCalls& calls) {
  return std::make_unique<InPlaceScreen>(std::move(fd), S_ISREG(held.st_mode), std::move(note), wait, calls);
}

// A kernel link to one of the process's own descriptors that is a regular
// file, as /dev/stdout is in `linepik >>linepik.log`, is the process's own
// output stream: the screen goes through that very descriptor, at its
// offset and under its append flag, and the file is never emptied. Any
// other of its own descriptors (a pipe, a terminal) is opened as the
// kernel resolves it and written in place. A kernel link that is no
// descriptor of its own (another process's, /proc/PID/fd/N) is refused, as
// the checker says: what is there is another program's.
std::unique_ptr<ScreenFile> open_kernel_link(const ScreenJob& job, std::string& error) {
  const WalkedPath& path = job.path;
  ScreenCalls& calls = job.calls;
  const int own = own_descriptor(path.directory.get(), path.leaf);
  if (own < 0) {
    error = kernel_file_system_cause(path.directory.get());
    return nullptr;
  }
  struct stat status {};
  if (calls.look_at_descriptor(own, &status) == 0 && S_ISREG(status.st_mode)) {
    if (over_input(status, job.inputs, error)) return nullptr;
    const int flags = calls.status_flags(own);
    if (flags >= 0 && (flags & O_ACCMODE) == O_RDONLY) {
      error = "descriptor " + path.leaf + " is open for reading only";
      return nullptr;
    }
    Descriptor stream(calls.duplicate(own));
    if (stream.get() < 0) {
      error = system_reason();
      return nullptr;
    }
    return std::make_unique<InPlaceScreen>(std::move(stream), false, std::string(), job.wait, calls);
  }
  Descriptor fd = open_for_writing(calls, path, error);
  if (fd.get() < 0 || !lock_and_look(fd.get(), status, job.wait, calls, error) ||
      over_input(status, job.inputs, error)) {
    return nullptr;
  }
  return write_in_place(fd, status, std::string(), job.wait, calls);
}

// How often a run looks at the name anew when the file it must write in
// place had no link left once held open, or the name led to another file
// once held: each look is a fresh race, which a run rarely loses even once.
constexpr int most_looks = 10;

// One look at the name and the screen it calls for, as plan_screen decides
// on the file looked at, then on the file held open. `look_again` tells that
// the file held was no longer the one looked at, or had no link left:
// nothing was written, and the name is to be looked at anew.
std::unique_ptr<ScreenFile> screen_from_one_look(const ScreenJob& job, bool first, std::string& error,
                                                 bool& look_again) {
  const WalkedPath& path = job.path;
  ScreenCalls& calls = job.calls;
  const int directory = path.directory.get();
  const uid_t user = job.memo.user();
  const bool root_in_shared = root_in_shared_directory(path.directory_status, user);
  bool directory_refused = false;
  // What the file system lets no one change, from the walk's own look at
  // the directory: no temporary is made that the run could not remove.
  const char directory_attribute = path.directory_attribute;
  // The walk's own look at the name, made through `calls`, is the first;
  // each look again is a look anew.
  struct stat status {};
  int look = 0;
  if (!first) {
    look = calls.look_at_name(directory, path.leaf.c_str(), &status);
  } else if (path.leaf_status) {
    status = *path.leaf_status;
  } else {
    look = -1;
    errno = ENOENT;
  }
  if (look != 0) {
    if (errno != ENOENT) {
      error = system_reason();
      return nullptr;
    }
    // A new name, a missing target of a link included, is made as every
    // new screen is: whole, then renamed onto the name.
    const ScreenPlan plan = plan_screen(path.directory_status, nullptr, false, user, directory_attribute);
    if (plan.way == ScreenWay::refuse) {
      error = plan.said;
      return nullptr;
    }
    return replace_screen(job, nullptr, error, directory_refused);
  }
  if (over_input(status, job.inputs, error)) return nullptr;
  OldFile old;
  FileMarks marks;
  if (!hold_old_file(calls, directory, path.leaf.c_str(), path.directory_status, status, old, marks, look_again,
                     error)) {
    return nullptr;
  }
  const bool mounted_name = marks.mount_root;
  const char file_attribute = marks.unchangeable;
  const ScreenPlan looked =
      plan_screen(path.directory_status, &status, mounted_name, user, directory_attribute, file_attribute);
  if (file_attribute != 0) {
    error = looked.said;
    return nullptr;
  }
  if (looked.way == ScreenWay::replace) {
    // Replaced only where it could be rewritten: the user may write it.
    if (calls.may_access(directory, path.leaf.c_str(), W_OK) != 0) {
      error = system_reason();
      return nullptr;
    }
    auto screen = replace_screen(job, &old, error, directory_refused);
    // In a directory the user may not write, a file the user may write is
    // still rewritten, in place; not by root in a shared directory.
    if (screen || !directory_refused || root_in_shared) return screen;
    error.clear();
  }
  Descriptor fd = open_for_writing(calls, path, error);
  struct stat held {};
  if (fd.get() < 0 || !lock_and_look(fd.get(), held, job.wait, calls, error) || over_input(held, job.inputs, error)) {
    return nullptr;
  }
  // Written in place only as the file held open calls for, whatever the
  // look at the name saw.
  const bool mounted = calls.is_mount_root(fd.get(), "", path.directory_status);
  const ScreenPlan plan =
      plan_screen(path.directory_status, &held, mounted, user, directory_attribute,
                  unchangeable_attribute(fd.get(), ""));
  if (!directory_refused && plan.way == ScreenWay::replace) {
    OldFile opened{Descriptor(calls.duplicate(fd.get())), held};
    if (opened.held.get() < 0) {
      error = system_reason();
      return nullptr;
    }
    auto screen = replace_screen(job, &opened, error, directory_refused);
    if (screen || !directory_refused || root_in_shared) return screen;
    error.clear();
  }
  if (held.st_nlink == 0) {
    look_again = true;
    return nullptr;
  }
  if (plan.way == ScreenWay::refuse) {
    error = plan.said;
    return nullptr;
  }
  return write_in_place(fd, held, plan.way == ScreenWay::in_place ? plan.said : std::string(), job.wait, calls);
}

}  // namespace

// A regular file of one link, a link's target of one link, or a name not
// there yet, is replaced whole; a file of several links, a mount point, a
// device, a FIFO or the run's own descriptor is written in place, as is a
// file whose directory the user may not write. The old file is only looked at, never opened for writing,
// unless it is written in place: an open for writing would break another
// program's read lease on it.
std::unique_ptr<ScreenFile> create_screen_file(const Text& name, WalkMemo& memo, std::string& error,
                                               ScreenCalls& calls, const std::vector<FileIdentity>& inputs) {
  HolderWait wait(calls);
  auto path = walk_path(name, PathTrust::links, error, &memo, nullptr, &calls);
  if (!path) return nullptr;
  const ScreenJob job{*path, memo, inputs, wait, calls};
  // The process's own descriptors (/dev/stdout, /proc/self/fd/N).
  if (path->kernel_link) return open_kernel_link(job, error);
  for (int look = 0; look < most_looks; ++look) {
    bool look_again = false;
    error.clear();
    auto screen = screen_from_one_look(job, look == 0, error, look_again);
    if (!look_again) return screen;
  }
  error = "it was replaced " + std::to_string(most_looks) + " times while it was being opened";
  return nullptr;
}

}  // namespace linepik
