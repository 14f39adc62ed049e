// What a screen makes of what the system answers it: each test stands in
// for one call of ScreenCalls, answering as a system might where this one
// does not (another kernel, another file system, a file planted between
// two calls), on the real file system otherwise.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "posix/linux_calls.h"
#include "posix/posix_files.h"
#include "posix/posix_screen_file.h"
#include "support/temp_dir.h"

namespace linepik {
namespace {

namespace fs = std::filesystem;

// `bytes` written as a screen under `name` through `files` and committed;
// the note said of it, or the error.
std::string written(PosixFiles& files, const fs::path& name, const std::string& bytes) {
  std::string error;
  auto screen = files.create_screen(name.string(), error);
  if (!screen) return "refused: " + error;
  if (!screen->write(bytes, error) || !screen->commit(error)) return "failed: " + error;
  return screen->note();
}

// A system whose listing of a file's attributes fails with `cause`.
struct AttributesNotListed final : ScreenCalls {
  int cause = 0;
  ssize_t list_attributes(int, char*, std::size_t) override {
    errno = cause;
    return -1;
  }
};

// A file system without extended attributes keeps none and has nothing
// to say; a listing that fails for any other cause is said.
TEST(ScreenCalls, AttributesNotListedAreSaidOnlyWhereTheSystemHasThem) {
  if (!LINEPIK_LINUX_CALLS) GTEST_SKIP() << "the portable calls list no extended attributes";
  const struct {
    int cause;
    std::string note;
  } cases[] = {
      {ENOTSUP, ""},
      {EIO, "is in place, but the new file could not keep the old one's extended attributes (Input/output error)"},
      {EACCES, "is in place, but the new file could not keep the old one's extended attributes (Permission denied)"},
  };
  const testing::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::strerror(c.cause));
    dir.write("screen.txt", "old");
    AttributesNotListed calls;
    calls.cause = c.cause;
    PosixFiles files(calls);
    EXPECT_EQ(c.note, written(files, dir.path / "screen.txt", "new"));
    EXPECT_EQ("new", dir.read("screen.txt"));
  }
}

// A system that gives each new file an attribute of its own as it is
// made, as a security module labels one or a directory's default ACL
// gives one.
struct AttributeOnCreation final : ScreenCalls {
  int open_at(int directory, const char* name, int flags, mode_t mode) override {
    const int fd = ScreenCalls::open_at(directory, name, flags, mode);
    if ((flags & O_CREAT) != 0) give(fd);
    return fd;
  }
  int open_unnamed(int directory, mode_t mode) override { return give(ScreenCalls::open_unnamed(directory, mode)); }
  int give(int fd) {
    if (fd >= 0 && ::fsetxattr(fd, "user.display", "given", 5, 0) == 0) ++given;
    return fd;
  }
  int given = 0;
};

// What the new file was given is replaced by what the old one had.
TEST(ScreenCalls, AnAttributeTheNewFileWasGivenTakesTheOldOnesValue) {
  if (!LINEPIK_LINUX_CALLS) GTEST_SKIP() << "the portable calls list no extended attributes";
  const testing::TempDir dir;
  dir.write("screen.txt", "old");
  const fs::path screen = dir.path / "screen.txt";
  if (::setxattr(screen.c_str(), "user.display", "hall-b", 6, 0) != 0) {
    GTEST_SKIP() << "no user attributes here: " << std::strerror(errno);
  }
  AttributeOnCreation calls;
  PosixFiles files(calls);
  EXPECT_EQ("", written(files, screen, "new"));
  EXPECT_EQ(1, calls.given);
  char value[16];
  const ssize_t size = ::getxattr(screen.c_str(), "user.display", value, sizeof value);
  EXPECT_EQ("hall-b", std::string(value, static_cast<std::size_t>(std::max<ssize_t>(size, 0))));
  EXPECT_EQ("new", dir.read("screen.txt"));
}

// Another file renamed over the name just before the old file is held,
// as another run's screen may be.
struct RenamedOverBeforeTheHold final : ScreenCalls {
  fs::path from;
  fs::path to;
  int open_at(int directory, const char* name, int flags, mode_t mode) override {
    if ((flags & O_PATH) != 0 && !from.empty() && name == to.filename()) {
      fs::rename(from, to);
      from.clear();
    }
    return ScreenCalls::open_at(directory, name, flags, mode);
  }
};

// The file held is the old file whatever was looked at before: the new
// screen takes its mode, not the one of the file the name led to first.
TEST(ScreenCalls, AFileRenamedOverTheNameBeforeItIsHeldIsTheOldFile) {
  if (!LINEPIK_LINUX_CALLS) GTEST_SKIP() << "the portable calls hold no old file";
  const testing::TempDir dir;
  dir.write("screen.txt", "old");
  dir.write("other.txt", "other");
  fs::permissions(dir.path / "screen.txt", fs::perms(0600));
  fs::permissions(dir.path / "other.txt", fs::perms(0644));
  RenamedOverBeforeTheHold calls;
  calls.from = dir.path / "other.txt";
  calls.to = dir.path / "screen.txt";
  PosixFiles files(calls);
  EXPECT_EQ("", written(files, dir.path / "screen.txt", "new"));
  EXPECT_TRUE(calls.from.empty()) << "the old file was never held";
  struct stat status {};
  ASSERT_EQ(0, ::stat((dir.path / "screen.txt").c_str(), &status));
  EXPECT_EQ(0644u, status.st_mode & 07777);
  EXPECT_EQ("new", dir.read("screen.txt"));
}

// The size of the file at each reservation that the system granted.
struct SizeAtReserve final : ScreenCalls {
  std::vector<off_t> sizes;
  int reserve(int fd, off_t offset, off_t length) override {
    const int result = ScreenCalls::reserve(fd, offset, length);
    struct stat status {};
    if (result == 0 && ::fstat(fd, &status) == 0) sizes.push_back(status.st_size);
    return result;
  }
};

// A screen written in place has its room before a byte is written, and
// the file keeps its length until the bytes come: a reader, or a run
// killed in between, never sees the old screen grown by a tail of NULs.
TEST(ScreenCalls, ARoomReservedLeavesTheFileAsLongAsItWas) {
  const testing::TempDir dir;
  dir.write("screen.txt", "old");
  fs::create_hard_link(dir.path / "screen.txt", dir.path / "other.txt");  // written in place
  SizeAtReserve calls;
  PosixFiles files(calls);
  EXPECT_EQ("", written(files, dir.path / "screen.txt", "a longer new screen"));
  EXPECT_EQ("a longer new screen", dir.read("other.txt"));
  if (!LINEPIK_LINUX_CALLS) GTEST_SKIP() << "the portable calls reserve nothing";
  EXPECT_EQ(std::vector<off_t>{3}, calls.sizes);
}

// A look at the name that finds nothing there, though a file is there by
// the time the screen is opened: another user's FIFO, planted in a shared
// directory between the two.
struct PlantedAfterTheLook final : ScreenCalls {
  std::string leaf;
  int look_at_name(int directory, const char* name, struct stat* status) override {
    if (name == leaf) {
      errno = ENOENT;
      return -1;
    }
    return ScreenCalls::look_at_name(directory, name, status);
  }
};

// Root's link, in a directory of root's, to a screen not there yet in a
// directory any user may write: the screen is made new beside the name
// and renamed over it, never opened through the name, where another user
// could have put anything by then.
TEST(ScreenCalls, ARootRunOpensNoMissingTargetInASharedDirectory) {
  if (::geteuid() != 0) GTEST_SKIP() << "the rule is a root run's";
  const testing::TempDir dir;
  fs::create_directory(dir.path / "job");
  fs::permissions(dir.path / "job", fs::perms(0755));
  fs::create_directory(dir.path / "shared");
  fs::permissions(dir.path / "shared", fs::perms(01777));
  fs::create_symlink("../shared/screen.txt", dir.path / "job" / "screen.lnk");
  const fs::path planted = dir.path / "shared" / "screen.txt";
  ASSERT_EQ(0, ::mkfifo(planted.c_str(), 0666));
  const int reader = ::open(planted.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  PlantedAfterTheLook calls;
  calls.leaf = "screen.txt";
  PosixFiles files(calls);
  EXPECT_EQ("", written(files, dir.path / "job" / "screen.lnk", "new"));
  char byte = 0;
  const ssize_t got = ::read(reader, &byte, 1);
  ::close(reader);
  EXPECT_GE(0, got) << "the planted FIFO was written";
  ASSERT_TRUE(fs::is_regular_file(planted)) << "the planted FIFO is still there";
  EXPECT_EQ("new", dir.read("shared/screen.txt"));
  EXPECT_TRUE(fs::is_symlink(dir.path / "job" / "screen.lnk"));
}

#if LINEPIK_LINUX_CALLS
// Where statx gives the mount-root flag, the flag decides; where it gives
// none (kernels before 5.8), a device other than the directory's does.
TEST(ScreenCalls, AMountRootIsToldWithOrWithoutTheKernelsFlag) {
  struct stat directory {};
  directory.st_dev = makedev(8, 1);
  const struct {
    const char* what;
    bool flag_given;
    bool flag;
    unsigned minor;  // of the file's device, 8:minor
    bool mount_root;
  } cases[] = {
      {"flagged, on the directory's device", true, true, 1, true},
      {"not flagged, on another device", true, false, 2, false},
      {"no flag, on the directory's device", false, false, 1, false},
      {"no flag, on another device", false, false, 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    struct statx file {};
    file.stx_dev_major = 8;
    file.stx_dev_minor = c.minor;
    file.stx_attributes_mask = c.flag_given ? STATX_ATTR_MOUNT_ROOT : 0;
    file.stx_attributes = c.flag ? STATX_ATTR_MOUNT_ROOT : 0;
    EXPECT_EQ(c.mount_root, is_mount_root(file, directory));
  }
}
#endif

}  // namespace
}  // namespace linepik
