// The screen side of the POSIX file layer on the real file system, in a
// temporary directory of its own.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <thread>
#include <vector>

#include "common/temporary_name.h"
#include "posix/linux_calls.h"
#include "posix/posix_files.h"
#include "posix/posix_screen_file.h"
#include "posix/stale_temporaries.h"
#include "support/temp_dir.h"

namespace linepik {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// The account that owns a file of "another user" in these tests.
uid_t nobody_uid() {
  const passwd* entry = ::getpwnam("nobody");
  return entry ? entry->pw_uid : 65534;
}

gid_t nogroup_gid() {
  const group* entry = ::getgrnam("nogroup");
  if (!entry) entry = ::getgrnam("nobody");
  return entry ? entry->gr_gid : 65534;
}

void put(const fs::path& name, const std::string& bytes) { std::ofstream(name, std::ios::binary) << bytes; }

mode_t current_umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

class PosixScreenFile : public ::testing::Test {
 protected:
  // Whether the system makes files of no name here (not the portable build).
  bool unnamed_files() const {
    ScreenCalls calls;
    const int directory = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int fd = calls.open_unnamed(directory, 0600);
    if (fd >= 0) ::close(fd);
    if (directory >= 0) ::close(directory);
    return fd >= 0;
  }
  Text path(const std::string& name) const { return (dir_ / name).string(); }
  std::string read(const std::string& name) const { return scratch_.read(name); }
  // Every name in the directory: no temporary may be left behind.
  Names names() const {
    Names all;
    for (const auto& entry : fs::directory_iterator(dir_)) all.push_back(entry.path().filename().string());
    std::sort(all.begin(), all.end());
    return all;
  }

  testing::TempDir scratch_;
  const fs::path dir_ = scratch_.path;
  PosixFiles files_;
};

struct ScreenCase {
  const char* what;
  bool needs_root;                      // to give a file to another user
  void (*prepare)(const fs::path& dir);
  bool commit;                          // else the handle is dropped after a write
  std::string refusal;                  // the error, when the screen is refused
  Names names;                          // the directory afterwards
  const char* content;                  // screen.txt afterwards, when it is a file to read
  mode_t mode;                          // of screen.txt afterwards, 0 unchecked
  bool owned_by_nobody;                 // screen.txt afterwards belongs to nobody:nogroup
};

TEST_F(PosixScreenFile, CreateScreen) {
  const mode_t new_mode = 0666 & ~current_umask();
  const ScreenCase cases[] = {
      {"a new screen, committed", false, [](const fs::path&) {}, true, "",
       {"screen.txt"}, "new", new_mode, false},
      {"a new screen, dropped, leaves nothing", false, [](const fs::path&) {}, false, "",
       {}, nullptr, 0, false},
      {"an old screen, dropped, stays as it was", false,
       [](const fs::path& dir) { put(dir / "screen.txt", "old"); }, false, "",
       {"screen.txt"}, "old", 0, false},
      {"a replaced screen keeps its mode", false,
       [](const fs::path& dir) {
         put(dir / "screen.txt", "old");
         fs::permissions(dir / "screen.txt", fs::perms(0640));
       },
       true, "", {"screen.txt"}, "new", 0640, false},
      {"a replaced screen keeps its owner and group", true,
       [](const fs::path& dir) {
         put(dir / "screen.txt", "old");
         fs::permissions(dir / "screen.txt", fs::perms(0604));
         ASSERT_EQ(0, ::chown((dir / "screen.txt").c_str(), nobody_uid(), nogroup_gid()));
       },
       true, "", {"screen.txt"}, "new", 0604, true},
      {"a link of another user is refused", true,
       [](const fs::path& dir) {
         put(dir / "target.txt", "old");
         fs::create_symlink("target.txt", dir / "screen.txt");
         ASSERT_EQ(0, ::lchown((dir / "screen.txt").c_str(), nobody_uid(), nogroup_gid()));
       },
       false, "a symbolic link of another user (uid " + std::to_string(nobody_uid()) + ") is not followed",
       {"screen.txt", "target.txt"}, "old", 0, false},
      {"a FIFO with no reader is refused", false,
       [](const fs::path& dir) {
         ASSERT_EQ(0, ::mkfifo((dir / "screen.txt").c_str(), 0600));
       },
       false, "no program is reading the FIFO", {"screen.txt"}, nullptr, 0, false},
  };
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_root && ::geteuid() != 0) {
      std::cout << "[  SKIPPED ] " << c.what << ": only root can give a file to another user\n";
      continue;
    }
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
    c.prepare(dir_);
    std::string error;
    {
      auto screen = files_.create_screen(path("screen.txt"), error);
      if (!c.refusal.empty()) {
        EXPECT_EQ(nullptr, screen);
        EXPECT_EQ(c.refusal, error);
      } else {
        ASSERT_NE(nullptr, screen) << error;
        ASSERT_TRUE(screen->write("new", error)) << error;
        if (c.commit) {
          ASSERT_TRUE(screen->commit(error)) << error;
        }
      }
    }
    EXPECT_EQ(c.names, names());
    if (c.content) {
      EXPECT_EQ(c.content, read("screen.txt"));
    }
    struct stat status {};
    if (c.mode || c.owned_by_nobody) {
      ASSERT_EQ(0, ::stat(path("screen.txt").c_str(), &status));
    }
    if (c.mode) {
      EXPECT_EQ(c.mode, status.st_mode & 07777);
    }
    if (c.owned_by_nobody) {
      EXPECT_EQ(nobody_uid(), status.st_uid);
      EXPECT_EQ(nogroup_gid(), status.st_gid);
    }
  }
}

// Looks that report a file of no link, as while another run renames its
// screen over the name, for the first so many looks of each kind.
struct LooksWithoutLinks final : ScreenCalls {
  int name_looks = 0;
  int descriptor_looks = 0;
  int held_looks = 0;  // of the file held by itself since the name was looked at
  int look_at_name(int directory, const char* name, struct stat* status) override {
    const int result = ScreenCalls::look_at_name(directory, name, status);
    if (result == 0 && name_looks > 0 && name_looks--) status->st_nlink = 0;
    return result;
  }
  int look_at_descriptor(int fd, struct stat* status) override {
    const int result = ScreenCalls::look_at_descriptor(fd, status);
    if (result == 0 && descriptor_looks > 0 && descriptor_looks--) status->st_nlink = 0;
    return result;
  }
  int look_at_held(int fd, const struct stat& directory, struct stat* status, FileMarks* marks) override {
    const int result = ScreenCalls::look_at_held(fd, directory, status, marks);
    if (result == 0 && held_looks > 0 && held_looks--) status->st_nlink = 0;
    return result;
  }
};

// A file of no link is on its way out, never one of several links: a
// plain screen is never emptied in place, and what is written in place is
// decided on the file held open.
TEST_F(PosixScreenFile, AFileOfNoLinkIsNeverTakenForOneOfSeveral) {
  enum class Screen { plain, two_links, through_link };
  const struct {
    const char* what;
    Screen screen;
    int name_looks;                     // the first looks at the name that see no link
    int descriptor_looks;               // the same for the file held open
    int held_looks;                     // the same for the file held by itself
    std::string refusal;
    const char* content_before_commit;  // of the file the name leads to, the screen made
    const char* content;                // of that file afterwards
    const char* other;                  // of its other name afterwards, if any
  } cases[] = {
      {"a plain screen, looked at while renamed over", Screen::plain, 1, 0, 0, "", "old", "new", nullptr},
      {"a screen of two links, renamed over once held open", Screen::two_links, 0, 1, 0, "", "old", "new", "old"},
      {"a link's target, replaced beside itself", Screen::through_link, 0, 0, 1, "", "old", "new", nullptr},
      {"a screen of two links, always renamed over once held open", Screen::two_links, 0, 100, 0, "", "old", "new",
       "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
    put(dir_ / "screen.txt", "old");
    Names expected{"screen.txt"};
    if (c.screen == Screen::two_links) {
      fs::create_hard_link(dir_ / "screen.txt", dir_ / "other.txt");
      expected = {"other.txt", "screen.txt"};
    } else if (c.screen == Screen::through_link) {
      fs::create_symlink("screen.txt", dir_ / "screen.lnk");
      expected = {"screen.lnk", "screen.txt"};
    }
    LooksWithoutLinks looks;
    looks.name_looks = c.name_looks;
    looks.descriptor_looks = c.descriptor_looks;
    looks.held_looks = c.held_looks;
    WalkMemo memo;
    std::string error;
    auto screen = create_screen_file(path(c.screen == Screen::through_link ? "screen.lnk" : "screen.txt"), memo,
                                     error, looks);
    if (!c.refusal.empty()) {
      EXPECT_EQ(nullptr, screen);
      EXPECT_EQ(c.refusal, error);
    } else {
      ASSERT_NE(nullptr, screen) << error;
      EXPECT_EQ(c.content_before_commit, read("screen.txt"));
      ASSERT_TRUE(screen->write("new", error)) << error;
      ASSERT_TRUE(screen->commit(error)) << error;
    }
    screen.reset();
    EXPECT_EQ(c.content, read("screen.txt"));
    if (c.other) {
      EXPECT_EQ(c.other, read("other.txt"));
    }
    EXPECT_EQ(expected, names());
    // Each look the case answers was asked (a file is held by itself only
    // where the system has such descriptors).
    EXPECT_EQ(0, looks.name_looks);
    if (LINEPIK_LINUX_CALLS) {
      EXPECT_EQ(0, looks.held_looks);
    }
    if (c.descriptor_looks > 0) {
      EXPECT_LT(looks.descriptor_looks, c.descriptor_looks);
    }
  }
}

// The calls that put a screen on the disk, recorded in order; the one
// named in `failing` fails with EIO. With `mounted_once_renamed`, the file
// held after a rename is a mount point of its own, as one mounted over the
// name since it was looked at.
struct RecordedCalls final : ScreenCalls {
  Names made;
  std::string failing;
  int failure = EIO;
  bool mounted_once_renamed = false;
  bool is_mount_root(int at, const char* name, const struct stat& directory) override {
    const bool renamed = std::find(made.begin(), made.end(), "rename") != made.end();
    if (mounted_once_renamed && renamed && *name == '\0') return true;
    return ScreenCalls::is_mount_root(at, name, directory);
  }
  int sync(int fd) override {
    struct stat status {};
    const bool directory = ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
    return made_as_asked(directory ? "sync directory" : "sync file") ? ScreenCalls::sync(fd) : -1;
  }
  int rename(int directory, const char* from, const char* to) override {
    return made_as_asked("rename") ? ScreenCalls::rename(directory, from, to) : -1;
  }
  bool made_as_asked(const std::string& call) {
    made.push_back(call);
    if (call != failing) return true;
    errno = failure;
    return false;
  }
};

// A replaced screen is on the disk before its name leads to it, and the
// rename is on the disk only once the directory is: a failure before the
// rename keeps the old screen, one after it only warns. A rename refused
// as busy writes the screen in place only where the file then held is a
// mount point of its own; anything else keeps the old screen.
TEST_F(PosixScreenFile, ScreensAreSyncedRenamedAndTheirDirectorySyncedInThatOrder) {
  const Names replacing{"sync file", "rename", "sync directory"};
  const struct {
    const char* what;
    bool two_links;  // written in place
    std::string failing;
    int failure;
    bool mounted;    // the name is a mount point once the rename is made
    Names calls;
    bool committed;
    std::string error;
    std::string unsynced;
    const char* content;
    std::string note;
  } cases[] = {
      {"replaced", false, "", EIO, false, replacing, true, "", "", "new", ""},
      {"replaced, its sync refused", false, "sync file", EIO, false, {"sync file"}, false, "Input/output error", "",
       "old screen", ""},
      {"replaced, the rename refused", false, "rename", EIO, false, {"sync file", "rename"}, false,
       "Input/output error", "", "old screen", ""},
      {"replaced, the rename busy over a mount point", false, "rename", EBUSY, true,
       {"sync file", "rename", "sync file"}, true, "", "", "new", mount_point_note()},
      {"replaced, the rename busy over no mount point", false, "rename", EBUSY, false, {"sync file", "rename"}, false,
       "its rename was refused as busy, yet it is no mount point of its own, which alone a run writes in place then: "
       "the old screen is kept",
       "", "old screen", ""},
      {"replaced, its directory's sync refused", false, "sync directory", EIO, false, replacing, true, "",
       "its directory could not be synced: Input/output error", "new", ""},
      {"written in place", true, "", EIO, false, {"sync file"}, true, "", "", "new", ""},
      {"written in place, its sync refused", true, "sync file", EIO, false, {"sync file"}, false, "Input/output error",
       "", "new", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.failure == EBUSY && !c.mounted && !tells_every_mount_root) {
      std::cout << "[  SKIPPED ] " << c.what << ": the portable calls take a rename refused as busy for a mount point\n";
      continue;
    }
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
    // Longer than the new screen: one written in place is cut to it.
    put(dir_ / "screen.txt", "old screen");
    if (c.two_links) fs::create_hard_link(dir_ / "screen.txt", dir_ / "other.txt");
    RecordedCalls calls;
    calls.failing = c.failing;
    calls.failure = c.failure;
    calls.mounted_once_renamed = c.mounted;
    PosixFiles files(calls);
    std::string error;
    auto screen = files.create_screen(path("screen.txt"), error);
    ASSERT_NE(nullptr, screen) << error;
    ASSERT_TRUE(screen->write("new", error)) << error;
    EXPECT_EQ(c.committed, screen->commit(error));
    EXPECT_EQ(c.error, error);
    EXPECT_EQ(c.unsynced, screen->unsynced());
    EXPECT_EQ(c.note, screen->note());
    screen.reset();
    EXPECT_EQ(c.calls, calls.made);
    EXPECT_EQ(c.content, read("screen.txt"));
    const Names left = c.two_links ? Names{"other.txt", "screen.txt"} : Names{"screen.txt"};
    EXPECT_EQ(left, names());
  }
}

// A clock that moves only as the screen pauses, or not at all, as a faked
// time of day can freeze it; and a holder of the screen's file that lets
// go once the screen has paused so many times.
struct PausedCalls final : ScreenCalls {
  bool frozen = false;
  int let_go_after = 0;
  std::function<void()> let_go;
  int pauses = 0;
  std::chrono::milliseconds waited{0};
  std::chrono::steady_clock::time_point time;

  void pause(std::chrono::milliseconds span) override { paused(span); }
  int wait_writable(int fd, int milliseconds) override {
    const int ready = ScreenCalls::wait_writable(fd, 0);
    if (ready == 0) paused(std::chrono::milliseconds(milliseconds));
    return ready;
  }
  std::chrono::steady_clock::time_point now() override { return time; }
  void paused(std::chrono::milliseconds span) {
    ++pauses;
    waited += span;
    if (!frozen) time += span;
    if (pauses == let_go_after) let_go();
  }
};

// Another writer's lock, or a FIFO whose reader takes nothing, is waited
// out for 10 s, in pauses of 10 ms, and no longer: by the steady clock, or
// by the pauses counted when that clock stands still. A holder that lets
// go within the bound gets the screen written.
TEST_F(PosixScreenFile, AHolderOfTheFileIsWaitedOutWithinTheBoundOnly) {
  enum class Holder { lock, shared_lock, fifo };
  constexpr int past_the_bound = 1500;  // pauses: ends the wait should the bound fail
  const struct {
    const char* what;
    Holder holder;
    bool frozen;
    int let_go_after;
    int pauses;
    std::string error;  // of the create for a lock, of the write for a FIFO
  } cases[] = {
      {"a lock let go after 3 pauses", Holder::lock, false, 3, 3, ""},
      {"a shared lock let go after 3 pauses", Holder::shared_lock, false, 3, 3, ""},
      {"a shared lock held past the bound", Holder::shared_lock, false, past_the_bound, 1000,
       "another writer held its lock for 10 s"},
      {"a lock held past the bound", Holder::lock, false, past_the_bound, 1000,
       "another writer held its lock for 10 s"},
      {"a lock held past the bound, the clock frozen", Holder::lock, true, past_the_bound, 1000,
       "another writer held its lock for 10 s"},
      {"a FIFO read after 3 pauses", Holder::fifo, false, 3, 3, ""},
      {"a FIFO read by nobody past the bound", Holder::fifo, false, past_the_bound, 1000,
       "its reader took nothing for 10 s"},
      {"a FIFO read by nobody past the bound, the clock frozen", Holder::fifo, true, past_the_bound, 1000,
       "its reader took nothing for 10 s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
    int holder = -1;
    PausedCalls calls;
    calls.frozen = c.frozen;
    calls.let_go_after = c.let_go_after;
    if (c.holder != Holder::fifo) {
      // Two links: the file is written in place, under its lock.
      put(dir_ / "screen.txt", "old");
      fs::create_hard_link(dir_ / "screen.txt", dir_ / "other.txt");
      holder = ::open(path("screen.txt").c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_EQ(0, ::flock(holder, c.holder == Holder::lock ? LOCK_EX : LOCK_SH));
      calls.let_go = [holder] { ::flock(holder, LOCK_UN); };
    } else {
      // Reader and writer at once, the pipe filled to the brim.
      ASSERT_EQ(0, ::mkfifo(path("screen.txt").c_str(), 0600));
      holder = ::open(path("screen.txt").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      const std::string brim(4096, 'x');
      while (::write(holder, brim.data(), brim.size()) > 0) {
      }
      calls.let_go = [holder] {
        char taken[4096];
        while (::read(holder, taken, sizeof taken) > 0) {
        }
      };
    }
    ASSERT_GE(holder, 0);
    PosixFiles files(calls);
    std::string error;
    auto screen = files.create_screen(path("screen.txt"), error);
    const bool written = screen && screen->write("new", error) && screen->commit(error);
    EXPECT_EQ(c.error, error);
    EXPECT_EQ(c.error.empty(), written);
    EXPECT_EQ(c.pauses, calls.pauses);
    EXPECT_EQ(std::chrono::milliseconds(10 * c.pauses), calls.waited);
    if (c.holder != Holder::fifo) {
      EXPECT_EQ(written ? "new" : "old", read("other.txt"));
    } else if (written) {
      char bytes[16];
      EXPECT_EQ(3, ::read(holder, bytes, sizeof bytes));
      EXPECT_EQ("new", std::string(bytes, 3));
    }
    screen.reset();
    ::close(holder);
  }
}

// A file system without files of no name: a screen's temporary is named
// from the start, and the directory is read for killed runs' temporaries.
template <typename Calls>
struct WithoutUnnamedFiles final : Calls {
  int open_unnamed(int, mode_t) override {
    errno = EOPNOTSUPP;
    return -1;
  }
};

// What killed runs left beside a screen, and what only looks like it: a
// screen replaced removes the user's own temporaries once they are an hour
// old, and nothing else.
enum class Leftover {
  own_file,       // a regular file of the user running
  own_hard_link,  // the same, with a second link beside it
  link,           // a symbolic link to an old file of the user's
  directory,
  other_user,     // a regular file of another user (needs root to make)
};

// `name` last written `minutes` ago.
void age(const fs::path& name, int minutes) {
  const timespec when{std::time(nullptr) - std::time_t{minutes} * 60, 0};
  const timespec times[2] = {when, when};
  EXPECT_EQ(0, ::utimensat(AT_FDCWD, name.c_str(), times, AT_SYMLINK_NOFOLLOW)) << name;
}

// `name` made as `kind` and last written `minutes` ago; false when only
// root could make it.
bool leave(const fs::path& name, Leftover kind, int minutes) {
  if (kind == Leftover::other_user && ::geteuid() != 0) return false;
  if (kind == Leftover::link) {
    fs::create_symlink("old.target", name);
  } else if (kind == Leftover::directory) {
    fs::create_directory(name);
  } else {
    put(name, "left by a killed run");
  }
  if (kind == Leftover::own_hard_link) fs::create_hard_link(name, name.parent_path() / "second.link");
  if (kind == Leftover::other_user) {
    EXPECT_EQ(0, ::chown(name.c_str(), nobody_uid(), nogroup_gid()));
  }
  age(name, minutes);
  return true;
}

// The directory is read for them where temporaries are named from the
// start, and where the screen's own temporary name is taken by what may be
// a live run's (a file of the user's, just written): then the screen's
// temporary is named afresh.
TEST_F(PosixScreenFile, ReplacingRemovesOnlyTheUsersOwnOldTemporaries) {
  const struct {
    const char* name;
    Leftover kind;
    int minutes_old;
    bool removed;
  } leftovers[] = {
      {".linepik-4242-0123abcd.tmp", Leftover::own_file, 120, true},
      {".linepik-7-ffffffff.tmp", Leftover::own_file, 61, true},
      {".linepik-4242-0123abce.tmp", Leftover::own_file, 59, false},  // its run may still be writing it
      {".linepik-4242-0123ABCD.tmp", Leftover::own_file, 120, false},
      {".linepik-4242-0123abc.tmp", Leftover::own_file, 120, false},
      {".linepik-4242-0123abcde.tmp", Leftover::own_file, 120, false},
      {".linepik--0123abcd.tmp", Leftover::own_file, 120, false},
      {".linepik-42a-0123abcd.tmp", Leftover::own_file, 120, false},
      {".linepik-4242-0123abcd.tmp.old", Leftover::own_file, 120, false},
      {"linepik-4242-0123abcd.tmp", Leftover::own_file, 120, false},
      {".linepik-4243-0123abcd.tmp", Leftover::own_hard_link, 120, false},
      {".linepik-4244-0123abcd.tmp", Leftover::link, 120, false},
      {".linepik-4245-0123abcd.tmp", Leftover::directory, 120, false},
      {".linepik-4246-0123abcd.tmp", Leftover::other_user, 120, false},
  };
  const std::string own_name = screen_temporary_leaf("screen.txt");
  for (const bool unnamed : {false, true}) {
    SCOPED_TRACE(unnamed ? "own name taken" : "no files of no name");
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
    put(dir_ / "old.target", "an old file of the user's");
    age(dir_ / "old.target", 120);
    std::vector<std::string> made;
    for (const auto& leftover : leftovers) {
      if (leave(dir_ / leftover.name, leftover.kind, leftover.minutes_old)) {
        made.push_back(leftover.name);
      } else {
        std::cout << "[  SKIPPED ] " << leftover.name << ": only root can give a file to another user\n";
      }
    }
    if (unnamed) put(dir_ / own_name, "another run's, being named");

    WithoutUnnamedFiles<ScreenCalls> named;
    ScreenCalls system;
    PosixFiles files(unnamed ? system : static_cast<ScreenCalls&>(named));
    std::string error;
    auto screen = files.create_screen(path("screen.txt"), error);
    ASSERT_NE(nullptr, screen) << error;
    ASSERT_TRUE(screen->write("new", error)) << error;
    ASSERT_TRUE(screen->commit(error)) << error;

    for (const auto& leftover : leftovers) {
      SCOPED_TRACE(leftover.name);
      if (std::find(made.begin(), made.end(), leftover.name) == made.end()) continue;
      EXPECT_EQ(leftover.removed, !fs::exists(fs::symlink_status(dir_ / leftover.name)));
    }
    EXPECT_EQ("an old file of the user's", read("old.target"));
    EXPECT_TRUE(fs::exists(dir_ / "second.link"));
    EXPECT_EQ("new", read("screen.txt"));
    if (unnamed) {
      EXPECT_EQ("another run's, being named", read(own_name));
    }
  }
}

// A run killed between naming its temporary and renaming it leaves it
// under the screen's own temporary name, where the next run of the screen
// finds it without reading the directory: it goes once an hour old, if it
// is a regular file of one link of the user's, and the new screen takes
// the name; anything else stays, and the new screen is named afresh. No
// other name is looked for: the directory is not read.
TEST_F(PosixScreenFile, TheScreensOwnTemporaryNameIsFreedByTheAgeRule) {
  if (!unnamed_files()) GTEST_SKIP() << "no files of no name on this system";
  const struct {
    const char* what;
    Leftover kind;
    int minutes_old;
    bool removed;
  } cases[] = {
      {"a killed run's, two hours old", Leftover::own_file, 120, true},
      {"a killed run's, 61 minutes old", Leftover::own_file, 61, true},
      {"59 minutes old: its run may be naming it", Leftover::own_file, 59, false},
      {"a file of two links", Leftover::own_hard_link, 120, false},
      {"a symbolic link", Leftover::link, 120, false},
      {"a directory", Leftover::directory, 120, false},
      {"another user's", Leftover::other_user, 120, false},
  };
  const std::string own_name = screen_temporary_leaf("screen.txt");
  const std::string other_run = ".linepik-4242-0123abcd.tmp";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
    put(dir_ / "old.target", "an old file of the user's");
    put(dir_ / "screen.txt", "old");
    if (!leave(dir_ / own_name, c.kind, c.minutes_old)) {
      std::cout << "[  SKIPPED ] " << c.what << ": only root can give a file to another user\n";
      continue;
    }
    // A temporary of a fresh name, stale, that only a read of the
    // directory finds.
    ASSERT_TRUE(leave(dir_ / other_run, Leftover::own_file, 120));
    std::string error;
    auto screen = files_.create_screen(path("screen.txt"), error);
    ASSERT_NE(nullptr, screen) << error;
    ASSERT_TRUE(screen->write("new", error)) << error;
    ASSERT_TRUE(screen->commit(error)) << error;
    EXPECT_EQ("new", read("screen.txt"));
    EXPECT_EQ(c.removed, !fs::exists(fs::symlink_status(dir_ / own_name)));
    // Read only when the own name stayed taken.
    EXPECT_EQ(c.removed, fs::exists(dir_ / other_run));
    Names expected{"old.target", "screen.txt"};
    if (!c.removed) expected.push_back(own_name);
    if (c.removed) expected.push_back(other_run);
    if (c.kind == Leftover::own_hard_link) expected.push_back("second.link");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, names());
  }
}

// Stamps as a file system whose clock is `skew` seconds off the machine's
// gives them: every time it reports, shifted alike.
template <typename Calls = ScreenCalls>
struct SkewedStamps : Calls {
  time_t skew = 0;
  int look_at_name(int directory, const char* name, struct stat* status) override {
    return shifted(Calls::look_at_name(directory, name, status), status);
  }
  int look_at_descriptor(int fd, struct stat* status) override {
    return shifted(Calls::look_at_descriptor(fd, status), status);
  }
  int shifted(int result, struct stat* status) const {
    status->st_atim.tv_sec += skew;
    status->st_mtim.tv_sec += skew;
    status->st_ctim.tv_sec += skew;
    return result;
  }
};

struct NamedFromTheStart final : SkewedStamps<> {
  int open_unnamed(int, mode_t) override {
    errno = EOPNOTSUPP;
    return -1;
  }
};

// Temporaries are aged by the file system's stamps alone: the machine's
// clock, ahead of the file system's or behind it, takes no live run's
// temporary for a killed run's, and leaves none of a killed run's; so for
// those a read of the directory finds, and for what is under the screen's
// own temporary name.
// A killed run's temporary is one last written an hour or more before the
// run's own was made: at an hour it goes, a second short of it stays.
TEST(StaleTemporary, IsAnHourOlderOrMore) {
  const testing::TempDir dir;
  dir.write("temporary", "t");
  struct stat made {};
  ASSERT_EQ(0, ::stat((dir.path / "temporary").c_str(), &made));
  struct stat found = made;
  found.st_mtime = made.st_mtime - 3600;
  EXPECT_TRUE(is_stale_temporary(made, found));
  found.st_mtime = made.st_mtime - 3599;
  EXPECT_FALSE(is_stale_temporary(made, found));
}

TEST_F(PosixScreenFile, TemporariesAreAgedByTheFileSystemsClock) {
  const struct {
    const char* name;
    int minutes_old;  // by the file system's clock
    bool removed;
  } leftovers[] = {
      {".linepik-4242-0000000a.tmp", 0, false},  // another run's, being written
      {".linepik-4242-0000000e.tmp", -1, false},  // one made after the run's own
      {".linepik-4242-0000000b.tmp", 59, false},
      {".linepik-4242-0000000c.tmp", 61, true},
      {".linepik-4242-0000000d.tmp", 600, true},
  };
  const std::string own_name = screen_temporary_leaf("screen.txt");
  const auto age = [](const fs::path& name, int minutes) {
    put(name, "left by another run");
    const timespec when{std::time(nullptr) - std::time_t{minutes} * 60, 0};
    const timespec times[2] = {when, when};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, name.c_str(), times, 0)) << name;
  };
  const auto replace = [&](SkewedStamps<>& stamps) {
    WalkMemo memo;
    std::string error;
    auto screen = create_screen_file(path("screen.txt"), memo, error, stamps);
    ASSERT_NE(nullptr, screen) << error;
    ASSERT_TRUE(screen->write("new", error)) << error;
    ASSERT_TRUE(screen->commit(error)) << error;
    EXPECT_EQ("new", read("screen.txt"));
  };
  constexpr time_t hour = 3600;
  for (const time_t skew : {time_t{0}, -5 * hour, 5 * hour, -30 * hour * 24}) {
    SCOPED_TRACE(skew);
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
    for (const auto& leftover : leftovers) age(dir_ / leftover.name, leftover.minutes_old);
    NamedFromTheStart named;
    named.skew = skew;
    replace(named);
    for (const auto& leftover : leftovers) {
      SCOPED_TRACE(leftover.name);
      EXPECT_EQ(leftover.removed, !fs::exists(dir_ / leftover.name));
    }
    for (const auto& leftover : leftovers) {
      SCOPED_TRACE(std::string("under the own name, ") + leftover.name);
      for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
      age(dir_ / own_name, leftover.minutes_old);
      SkewedStamps<> stamps;
      stamps.skew = skew;
      replace(stamps);
      EXPECT_EQ(leftover.removed, !fs::exists(dir_ / own_name));
    }
  }
}

// Whether the thread sleeps in the kernel's timer: the lock's retry is the
// only sleep on the way to a screen.
bool sleeping(pid_t thread) {
  std::ifstream wchan("/proc/self/task/" + std::to_string(thread) + "/wchan");
  std::string where;
  std::getline(wchan, where);
  return where.find("nanosleep") != std::string::npos;
}

TEST_F(PosixScreenFile, WaitsForAnotherWritersLock) {
  put(dir_ / "screen.txt", "old");
  // Two links: the file is written in place, under its lock.
  fs::create_hard_link(dir_ / "screen.txt", dir_ / "other.txt");
  const int holder = ::open(path("screen.txt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(0, ::flock(holder, LOCK_EX));

  std::atomic<pid_t> thread{0};
  std::atomic<bool> returned{false};
  std::unique_ptr<ScreenFile> screen;
  std::string error;
  std::thread writer([&] {
    thread = ::gettid();
    screen = files_.create_screen(path("screen.txt"), error);
    returned = true;
  });
  // Until the writer is seen waiting; should it never wait, it returns
  // once its own bound passes, and the loop ends with it.
  while (!returned && !(thread && sleeping(thread))) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(returned) << "the screen did not wait for the lock: " << error;
  EXPECT_EQ("old", read("screen.txt")) << "emptied before the lock was had";

  ::flock(holder, LOCK_UN);
  ::close(holder);
  writer.join();
  ASSERT_NE(nullptr, screen) << error;
  EXPECT_EQ("old", read("screen.txt")) << "changed before the new screen was written";
  ASSERT_TRUE(screen->write("new", error)) << error;
  ASSERT_TRUE(screen->commit(error)) << error;
  EXPECT_EQ("new", read("other.txt"));
  EXPECT_EQ((Names{"other.txt", "screen.txt"}), names());
}

// What may befall an unnamed temporary's name at the commit: the system
// links no such file (a kernel that lets only root do so, without /proc),
// or another run, finding a stale file under the screen's own temporary
// name, removes the name just after this run gave it.
struct NameTrouble final : ScreenCalls {
  bool refuse_links = false;
  bool take_first_name = false;
  Names linked;
  int link(int fd, int directory, const char* name) override {
    if (refuse_links) {
      errno = EPERM;
      return -1;
    }
    linked.emplace_back(name);
    return ScreenCalls::link(fd, directory, name);
  }
  int rename(int directory, const char* from, const char* to) override {
    if (take_first_name && linked.size() == 1) {
      EXPECT_EQ(0, ::unlinkat(directory, from, 0));
    }
    return ScreenCalls::rename(directory, from, to);
  }
};

TEST_F(PosixScreenFile, AnUnnamedTemporaryIsPutInPlaceWhateverBefallsItsName) {
  if (!unnamed_files()) GTEST_SKIP() << "no files of no name on this system";
  for (const bool refused : {true, false}) {
    SCOPED_TRACE(refused ? "links refused" : "its name taken");
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
    put(dir_ / "screen.txt", "old");
    NameTrouble calls;
    calls.refuse_links = refused;
    calls.take_first_name = !refused;
    PosixFiles files(calls);
    std::string error;
    auto screen = files.create_screen(path("screen.txt"), error);
    ASSERT_NE(nullptr, screen) << error;
    ASSERT_TRUE(screen->write("new", error)) << error;
    ASSERT_TRUE(screen->commit(error)) << error;
    EXPECT_EQ("new", read("screen.txt"));
    EXPECT_EQ((Names{"screen.txt"}), names());
    if (!refused) {
      ASSERT_EQ(2u, calls.linked.size());
      EXPECT_EQ(screen_temporary_leaf("screen.txt"), calls.linked[0]);
      EXPECT_TRUE(is_temporary_leaf(calls.linked[1]));
      EXPECT_NE(calls.linked[0], calls.linked[1]);
    }
  }
}

// Another file renamed over the name while the screen is written keeps its
// attributes to itself: the new screen takes only the old file's.
TEST_F(PosixScreenFile, AFileRenamedOverTheNameGivesTheScreenNoAttributes) {
  put(dir_ / "screen.txt", "old");
  put(dir_ / "other.txt", "other");
  if (::setxattr(path("other.txt").c_str(), "user.display", "other's", 7, 0) != 0) {
    GTEST_SKIP() << "no user attributes here: " << std::strerror(errno);
  }
  std::string error;
  auto screen = files_.create_screen(path("screen.txt"), error);
  ASSERT_NE(nullptr, screen) << error;
  ASSERT_TRUE(screen->write("new", error)) << error;
  fs::rename(dir_ / "other.txt", dir_ / "screen.txt");
  ASSERT_TRUE(screen->commit(error)) << error;
  EXPECT_EQ("new", read("screen.txt"));
  char value[16];
  EXPECT_EQ(-1, ::getxattr(path("screen.txt").c_str(), "user.display", value, sizeof value));
  EXPECT_EQ(ENODATA, errno);
}

// A descriptor of the run's own that is open for reading only, as
// standard output is in `linepik 1<file`, is refused for that, before
// anything is written.
TEST_F(PosixScreenFile, AnOwnDescriptorOpenForReadingOnlyIsRefused) {
  put(dir_ / "input.txt", "input");
  const int fd = ::open(path("input.txt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (const std::string& name : {"/proc/self/fd/" + std::to_string(fd), "/dev/fd/" + std::to_string(fd)}) {
    SCOPED_TRACE(name);
    std::string error;
    EXPECT_EQ(nullptr, files_.create_screen(name, error));
    EXPECT_EQ("descriptor " + std::to_string(fd) + " is open for reading only", error);
  }
  ::close(fd);
  EXPECT_EQ("input", read("input.txt"));
}

// Another process's descriptor of the number one of the run's own has is
// that process's file, never the run's own: the run refuses it, as
// check_screen says, and neither file is written.
TEST_F(PosixScreenFile, AnotherProcesssDescriptorIsItsFileNotTheRunsOwn) {
  put(dir_ / "mine.txt", "mine");
  put(dir_ / "theirs.txt", "theirs");
  const int mine = ::open(path("mine.txt").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(mine, 0);
  int ready[2];
  int release[2];
  ASSERT_EQ(0, ::pipe(ready));
  ASSERT_EQ(0, ::pipe(release));
  const std::string theirs = path("theirs.txt");
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(release[1]);
    // The same number as the run's own, open on another file.
    const int fd = ::open(theirs.c_str(), O_RDWR);
    if (fd < 0 || ::dup2(fd, mine) != mine || ::write(ready[1], "r", 1) != 1) ::_exit(125);
    char byte = 0;
    ::_exit(::read(release[0], &byte, 1) == 0 ? 0 : 124);
  }
  ASSERT_GT(child, 0);
  ::close(ready[1]);
  ::close(release[0]);
  char byte = 0;
  const bool started = ::read(ready[0], &byte, 1) == 1;
  std::string error;
  const std::string name = "/proc/" + std::to_string(child) + "/fd/" + std::to_string(mine);
  std::string checked;
  const ScreenTarget target = started ? files_.check_screen(name, checked) : ScreenTarget::refused;
  auto screen = started ? files_.create_screen(name, error) : nullptr;
  const bool written = screen && screen->write("new", error) && screen->commit(error);
  screen.reset();
  ::close(release[1]);
  ::close(ready[0]);
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  ::close(mine);
  ASSERT_TRUE(started) << "the other process did not start";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ScreenTarget::unfit, target);
  EXPECT_EQ("is on procfs, the kernel's, where a run can create no file and writes only descriptors of its own "
            "(/dev/stdout, /proc/self/fd/N): a run fails on it",
            checked);
  EXPECT_FALSE(written);
  EXPECT_EQ(checked, error);
  EXPECT_EQ("theirs", read("theirs.txt"));
  EXPECT_EQ("mine", read("mine.txt"));
}

// Temporaries named as a test says, the first of them planted beforehand,
// and the mode of each file of no name made, as it is once open.
struct NamedTemporaries : ScreenCalls {
  Names leaves;
  Names asked;
  std::vector<mode_t> unnamed_modes;
  std::string temporary_leaf() override {
    asked.push_back(leaves.at(asked.size()));
    return asked.back();
  }
  int open_unnamed(int directory, mode_t mode) override {
    const int fd = ScreenCalls::open_unnamed(directory, mode);
    struct stat status {};
    if (fd >= 0 && ::fstat(fd, &status) == 0) unnamed_modes.push_back(status.st_mode & 07777);
    return fd;
  }
};

// A temporary is a file the run makes itself, 0600 whatever the umask until
// the commit gives it the old screen's mode: a name already there is never
// opened, another is made. So where temporaries are named from the start,
// and where a file of no name is named only at the commit, the screen's
// own temporary name, planted, being taken.
TEST_F(PosixScreenFile, ATemporaryIsMadeAnewAndPrivate) {
  const std::string own_name = screen_temporary_leaf("screen.txt");
  const std::string made = ".linepik-1-00000001.tmp";
  for (const bool unnamed : {false, true}) {
    if (unnamed && !unnamed_files()) {
      std::cout << "[  SKIPPED ] of no name: no files of no name on this system\n";
      continue;
    }
    SCOPED_TRACE(unnamed ? "of no name" : "named from the start");
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
    const std::string planted = unnamed ? own_name : ".linepik-1-00000000.tmp";
    put(dir_ / planted, "planted");
    put(dir_ / "screen.txt", "old");
    fs::permissions(dir_ / "screen.txt", fs::perms(0644));
    WithoutUnnamedFiles<NamedTemporaries> named;
    NamedTemporaries of_no_name;
    NamedTemporaries& calls = unnamed ? of_no_name : named;
    calls.leaves = unnamed ? Names{made} : Names{planted, made};
    PosixFiles files(calls);
    const mode_t mask = ::umask(0);
    std::string error;
    auto screen = files.create_screen(path("screen.txt"), error);
    ::umask(mask);
    ASSERT_NE(nullptr, screen) << error;
    if (unnamed) {
      EXPECT_EQ(Names{}, calls.asked);
      EXPECT_EQ(std::vector<mode_t>{0600}, calls.unnamed_modes);
      EXPECT_EQ((Names{planted, "screen.txt"}), names());
    } else {
      EXPECT_EQ(calls.leaves, calls.asked);
      struct stat temporary {};
      ASSERT_EQ(0, ::stat(path(made).c_str(), &temporary));
      EXPECT_EQ(0600u, temporary.st_mode & 07777);
    }
    ASSERT_TRUE(screen->write("new", error)) << error;
    ASSERT_TRUE(screen->commit(error)) << error;
    EXPECT_EQ(calls.leaves, calls.asked);
    EXPECT_EQ("planted", read(planted));
    EXPECT_EQ("new", read("screen.txt"));
    struct stat replaced {};
    ASSERT_EQ(0, ::stat(path("screen.txt").c_str(), &replaced));
    EXPECT_EQ(0644u, replaced.st_mode & 07777);
    EXPECT_EQ((Names{planted, "screen.txt"}), names());
  }
}

}  // namespace
}  // namespace linepik
