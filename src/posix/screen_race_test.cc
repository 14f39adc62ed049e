// What a screen decides, it decides on the file it holds: races with
// another run or user, played through the ScreenCalls hooks at the very
// call where they would strike, on the real file system.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "posix/linux_calls.h"
#include "posix/posix_files.h"
#include "posix/posix_input_file.h"
#include "posix/posix_screen_file.h"
#include "support/posix_acl.h"
#include "support/temp_dir.h"

namespace linepik {
namespace {

namespace fs = std::filesystem;

constexpr uid_t daemon_user = 1;

void put(const fs::path& name, const std::string& bytes) { std::ofstream(name, std::ios::binary) << bytes; }

std::string read(const fs::path& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The owner rw, the user daemon rw, the group as `group` says, the mask
// rw, others none: its mode's group bits are the mask's, rw.
std::string acl_with_group(std::uint16_t group) {
  return testing::posix_acl({{0x01, 6}, {0x02, 6, daemon_user}, {0x04, group}, {0x10, 6}, {0x20, 0}});
}

std::string attribute(const fs::path& file, const char* name) {
  char value[256];
  const ssize_t size = ::lgetxattr(file.c_str(), name, value, sizeof value);
  return size < 0 ? "" : std::string(value, static_cast<std::size_t>(size));
}

mode_t mode_of(const fs::path& file) {
  struct stat status {};
  return ::lstat(file.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

FileIdentity identity(const fs::path& file) {
  struct stat status {};
  EXPECT_EQ(0, ::stat(file.c_str(), &status));
  return file_identity(status);
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> all;
  for (const auto& entry : fs::directory_iterator(dir)) all.push_back(entry.path().filename().string());
  std::sort(all.begin(), all.end());
  return all;
}

// The system's calls, with a deed done at one of them, once: another run
// or user acting between the screen's look and what it does.
struct RacingCalls final : ScreenCalls {
  std::function<void()> at_write;  // as the screen is written: after the look and the hold
  std::function<void()> at_sync;   // as the new screen is synced: before the last look
  std::function<int(const char* name)> set_attribute_fails;  // the errno, or 0
  int get_attribute_fails = 0;                                 // the errno of every read of one, or 0
  int write_fails = 0;
  int rename_fails = 0;
  bool mounted = false;  // every file held is a mount point of its own
  std::vector<std::string> renamed;

  int sync(int fd) override {
    if (at_sync) std::exchange(at_sync, nullptr)();
    return ScreenCalls::sync(fd);
  }
  int set_attribute(int fd, const char* name, const void* value, std::size_t size) override {
    if (set_attribute_fails) {
      if (const int cause = set_attribute_fails(name)) {
        errno = cause;
        return -1;
      }
    }
    return ScreenCalls::set_attribute(fd, name, value, size);
  }
  ssize_t get_attribute(int fd, const char* name, void* value, std::size_t size) override {
    if (get_attribute_fails) {
      errno = get_attribute_fails;
      return -1;
    }
    return ScreenCalls::get_attribute(fd, name, value, size);
  }
  ssize_t list_attributes(int fd, char* names, std::size_t size) override {
    if (get_attribute_fails) {
      errno = get_attribute_fails;
      return -1;
    }
    return ScreenCalls::list_attributes(fd, names, size);
  }
  ssize_t write(int fd, const void* bytes, std::size_t size) override {
    if (at_write) std::exchange(at_write, nullptr)();
    if (write_fails) {
      errno = write_fails;
      return -1;
    }
    return ScreenCalls::write(fd, bytes, size);
  }
  int rename(int directory, const char* from, const char* to) override {
    renamed.emplace_back(to);
    if (rename_fails) {
      errno = rename_fails;
      return -1;
    }
    return ScreenCalls::rename(directory, from, to);
  }
  bool is_mount_root(int at, const char* name, const struct stat& directory) override {
    return (mounted && *name == '\0') || ScreenCalls::is_mount_root(at, name, directory);
  }
};

// The screen written and committed; its note, or "refused: " and the cause.
std::string write_screen(const fs::path& name, ScreenCalls& calls, const std::vector<FileIdentity>& inputs = {}) {
  WalkMemo memo;
  std::string error;
  auto screen = create_screen_file(name.string(), memo, error, calls, inputs);
  if (!screen) return "refused: " + error;
  if (!screen->write("new", error) || !screen->commit(error)) return "failed: " + error;
  return screen->note();
}

// The old screen's ACL and attribute are its own, held since the look:
// another run renaming its screen over the name meanwhile takes none of
// them away, and an ACL that cannot be kept leaves the group no more than
// the ACL's group entry gave it (none here), never the mask its group
// bits stood for.
TEST(ScreenRace, TheOldFilesAttributesAreTakenFromTheFileHeldSinceTheLook) {
  if (!LINEPIK_LINUX_CALLS) GTEST_SKIP() << "the portable calls keep no extended attributes";
  const struct {
    const char* what;
    bool renamed_over;         // another run's screen, of no ACL, is renamed over the name after the look
    bool acl_refused;          // setting the ACL on the new file fails
    bool attributes_unreadable;
    bool acl_kept;
    mode_t mode;
    std::string note;
  } cases[] = {
      {"nothing in the way", false, false, false, true, 0660, ""},
      {"another run's screen renamed over the name after the look", true, false, false, true, 0660, ""},
      {"an ACL that cannot be set", false, true, false, false, 0600,
       "is in place, but the new file could not keep the old one's ACL (Operation not permitted), so its group "
       "keeps only the access its ACL's group entry gave"},
      {"attributes that cannot be read", false, false, true, false, 0600,
       "is in place, but the new file could not keep the old one's ACL, if any (Argument list too long), extended "
       "attributes (Argument list too long), so its group keeps only the access its ACL's group entry gave"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::TempDir scratch;
    const fs::path screen = scratch.path / "screen.txt";
    put(screen, "old");
    ASSERT_EQ(0, ::chmod(screen.c_str(), 0660));
    const std::string acl = acl_with_group(0);
    if (::setxattr(screen.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
        ::setxattr(screen.c_str(), "user.tag", "x", 1, 0) != 0) {
      GTEST_SKIP() << "no ACL or user attributes here: " << std::strerror(errno);
    }
    RacingCalls calls;
    if (c.renamed_over) {
      calls.at_write = [&] {
        put(scratch.path / "other-run", "other");
        ASSERT_EQ(0, ::chmod((scratch.path / "other-run").c_str(), 0600));
        ASSERT_EQ(0, ::rename((scratch.path / "other-run").c_str(), screen.c_str()));
      };
    }
    if (c.acl_refused) {
      calls.set_attribute_fails = [](const char* name) {
        return std::strcmp(name, "system.posix_acl_access") == 0 ? EPERM : 0;
      };
    }
    if (c.attributes_unreadable) calls.get_attribute_fails = E2BIG;
    EXPECT_EQ(c.note, write_screen(screen, calls));
    EXPECT_FALSE(calls.at_write) << "the race was never run";
    EXPECT_EQ("new", read(screen));
    EXPECT_EQ(c.acl_kept ? acl : "", attribute(screen, "system.posix_acl_access"));
    EXPECT_EQ(c.attributes_unreadable ? "" : "x", attribute(screen, "user.tag"));
    EXPECT_EQ(c.mode, mode_of(screen));
    EXPECT_EQ(std::vector<std::string>{"screen.txt"}, names_in(scratch.path));
  }
}

// A screen that had no ACL has none after it is replaced, though its
// directory's default ACL gives one to every file made there; a new
// screen takes the directory's default, as any new file does.
TEST(ScreenRace, ADirectorysDefaultAclIsNotAddedToAScreenThatHadNone) {
  if (!LINEPIK_LINUX_CALLS) GTEST_SKIP() << "the portable calls remove no ACL";
  const testing::TempDir scratch;
  const std::string acl = acl_with_group(4);
  if (::setxattr(scratch.path.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) != 0) {
    GTEST_SKIP() << "no default ACL here: " << std::strerror(errno);
  }
  const fs::path screen = scratch.path / "screen.txt";
  put(screen, "old");
  ASSERT_EQ(0, ::removexattr(screen.c_str(), "system.posix_acl_access"));
  ASSERT_EQ(0, ::chmod(screen.c_str(), 0640));
  RacingCalls calls;
  EXPECT_EQ("", write_screen(screen, calls));
  EXPECT_EQ("new", read(screen));
  EXPECT_EQ("", attribute(screen, "system.posix_acl_access"));
  EXPECT_EQ(0640u, mode_of(screen));
  const fs::path fresh = scratch.path / "fresh.txt";
  EXPECT_EQ("", write_screen(fresh, calls));
  EXPECT_NE("", attribute(fresh, "system.posix_acl_access"));
}

// A screen never takes the place of what the run read, decided on the
// file its own walk reached: through a link, by a name longer than any
// the system's own lookup takes, and when another user puts the input
// under the screen's name after the walk, just before the rename.
TEST(ScreenRace, AScreenIsRefusedWhereItsWalkReachesAnInput) {
  const testing::TempDir scratch;
  const fs::path dir = scratch.path;
  put(dir / "lines.dat", "lines");
  put(dir / "screen.txt", "old");
  fs::create_symlink("lines.dat", dir / "screen.lnk");
  std::string long_name;
  while (long_name.size() <= 4096) long_name += "./";
  const std::vector<FileIdentity> inputs{identity(dir / "lines.dat")};
  const std::string refused =
      "refused: it leads to a file this run read (LINEPIK.CFG or the data file), which a screen written there would "
      "replace: name another file for the screen";
  const struct {
    const char* what;
    fs::path name;
    bool put_over_after_the_walk;  // another user links the input to the screen's name
    std::string outcome;
  } cases[] = {
      {"a link to the input", dir / "screen.lnk", false, refused},
      {"the input by a name over 4,096 bytes", dir / (long_name + "lines.dat"), false, refused},
      {"the input put under the name after the walk", dir / "screen.txt", true,
       "failed: it leads to a file this run read (LINEPIK.CFG or the data file), which a screen written there would "
       "replace: name another file for the screen"},
      {"another file", dir / "screen.txt", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir / "screen.txt");
    put(dir / "screen.txt", "old");
    RacingCalls calls;
    if (c.put_over_after_the_walk) {
      calls.at_sync = [&] {
        ASSERT_EQ(0, ::link((dir / "lines.dat").c_str(), (dir / "input-too").c_str()));
        ASSERT_EQ(0, ::rename((dir / "input-too").c_str(), (dir / "screen.txt").c_str()));
      };
    }
    EXPECT_EQ(c.outcome, write_screen(c.name, calls, inputs));
    EXPECT_FALSE(calls.at_sync) << "the race was never run";
    EXPECT_EQ("lines", read(dir / "lines.dat"));
    EXPECT_TRUE(calls.renamed.empty() == !c.outcome.empty());
  }
  // The checker's identity is the same walk's.
  PosixFiles files;
  EXPECT_EQ(identity(dir / "lines.dat"), files.identity_of((dir / (long_name + "lines.dat")).string()));
}

// A rename refused as busy writes in place only a file that is then a
// mount point of its own, under the rules of every screen written in
// place: a root run in a directory others may write writes through no
// name of several links there, mount point or not; and a file that is
// no mount point keeps its old screen.
TEST(ScreenRace, ARenameRefusedAsBusyWritesInPlaceOnlyAMountPoint) {
  if (::geteuid() != 0) GTEST_SKIP() << "the rules of a shared directory differ for root, whose they are";
  if (!tells_every_mount_root) GTEST_SKIP() << "the portable calls take a rename refused as busy for a mount point";
  const std::string several =
      "failed: it has 2 links in a directory that other users may write, and a root run writes through no name there "
      "that could be another file's: remove its other names, or run the job as a user of its own";
  const std::string no_mount =
      "failed: its rename was refused as busy, yet it is no mount point of its own, which alone a run writes in place "
      "then: the old screen is kept";
  const struct {
    const char* what;
    bool two_names;
    bool mounted;
    std::string outcome;
    const char* content;
  } cases[] = {
      {"two names, no mount point", true, false, no_mount, "old"},
      {"two names, a mount point", true, true, several, "old"},
      {"one name, no mount point", false, false, no_mount, "old"},
      {"one name, a mount point", false, true, mount_point_note(), "new"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::TempDir scratch;
    ASSERT_EQ(0, ::chmod(scratch.path.c_str(), 01777));
    const fs::path screen = scratch.path / "screen.txt";
    put(screen, "old");
    if (c.two_names) {
      ASSERT_EQ(0, ::link(screen.c_str(), (scratch.path / "root-only").c_str()));
    }
    RacingCalls calls;
    calls.rename_fails = EBUSY;
    calls.mounted = false;
    // Mounted only once the rename is refused: the look saw a plain file.
    calls.at_sync = [&] { calls.mounted = c.mounted; };
    EXPECT_EQ(c.outcome, write_screen(screen, calls));
    EXPECT_EQ(c.content, read(screen));
    if (c.two_names) {
      EXPECT_EQ("old", read(scratch.path / "root-only"));
    }
    const std::vector<std::string> left =
        c.two_names ? std::vector<std::string>{"root-only", "screen.txt"} : std::vector<std::string>{"screen.txt"};
    EXPECT_EQ(left, names_in(scratch.path));
  }
}

// A link to a file not there yet: its target is made as every new screen
// is, a temporary in the target's directory renamed onto it, so a write
// that fails leaves no target at all, never an empty one.
TEST(ScreenRace, ADanglingLinksTargetIsMadeAsANewScreen) {
  for (const int write_fails : {0, ENOSPC}) {
    SCOPED_TRACE(write_fails);
    const testing::TempDir scratch;
    fs::create_directory(scratch.path / "out");
    fs::create_symlink("out/target.txt", scratch.path / "screen.lnk");
    RacingCalls calls;
    calls.write_fails = write_fails;
    const std::string outcome = write_screen(scratch.path / "screen.lnk", calls);
    EXPECT_EQ(write_fails ? "failed: No space left on device" : "", outcome);
    const std::vector<std::string> made = write_fails ? std::vector<std::string>{} : std::vector<std::string>{"target.txt"};
    EXPECT_EQ(made, names_in(scratch.path / "out"));
    if (!write_fails) {
      EXPECT_EQ("new", read(scratch.path / "out/target.txt"));
      EXPECT_EQ(std::vector<std::string>{"target.txt"}, calls.renamed);
    }
    EXPECT_TRUE(fs::is_symlink(scratch.path / "screen.lnk"));
  }
}

}  // namespace
}  // namespace linepik
