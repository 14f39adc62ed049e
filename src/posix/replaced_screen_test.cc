// What a screen keeps of the file it is written over, on the real file
// system: its owner, mode, ACL and extended attributes when it is replaced
// whole, a link to it and its other names, and a file mounted over it, as
// the manual page's "How a screen is written" says. Mounts are made in a
// mount namespace of the test's own, which needs root.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "posix/linux_calls.h"
#include "posix/posix_files.h"
#include "posix/posix_screen_file.h"
#include "support/posix_acl.h"
#include "support/temp_dir.h"

namespace linepik {
namespace {

namespace fs = std::filesystem;

constexpr uid_t nobody = 65534;
constexpr uid_t daemon_user = 1;

// The owner as `owner` says, the user daemon as `daemon` says (r unless
// told), the group r, the mask as the daemon, others none.
std::string daemon_may_read(std::uint16_t owner, std::uint16_t daemon = 4) {
  return testing::posix_acl({{0x01, owner}, {0x02, daemon, daemon_user}, {0x04, 4}, {0x10, daemon}, {0x20, 0}});
}

std::string attribute(const fs::path& file, const char* name) {
  char value[256];
  const ssize_t size = ::getxattr(file.c_str(), name, value, sizeof value);
  return size < 0 ? "" : std::string(value, static_cast<std::size_t>(size));
}

void put(const fs::path& name, const std::string& bytes) { std::ofstream(name, std::ios::binary) << bytes; }

std::string read(const fs::path& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The mount namespace of this test process alone, its mounts private.
bool own_mounts() {
  return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// The renames a screen asks for, counted.
struct CountedRenames final : ScreenCalls {
  int renames = 0;
  int rename(int directory, const char* from, const char* to) override {
    ++renames;
    return ScreenCalls::rename(directory, from, to);
  }
};

enum class Shape {
  plain,
  through_link,  // the name is a symbolic link to target.txt
  two_names,     // other.txt is a second name of the screen
  mount,         // source.txt is bind-mounted over the screen
};

struct Row {
  std::string what;
  uid_t runner;   // the effective user of the run
  uid_t owner;    // of the old screen
  mode_t mode;    // of the old screen, before an ACL
  mode_t umask;
  bool acl;
  bool user_attribute;
  Shape shape;
  bool security_attribute = false;  // which only root may set
  bool default_acl = false;         // the directory gives new files an ACL of its own, daemon rw
};

std::vector<Row> rows() {
  std::vector<Row> all;
  for (const mode_t mode : {0600, 0640, 0644, 0664}) {
    for (const mode_t umask : {002, 077}) {
      all.push_back({"mode 0" + std::to_string(mode >> 6) + std::to_string(mode >> 3 & 7) +
                         std::to_string(mode & 7) + ", umask 0" + std::to_string(umask >> 3) +
                         std::to_string(umask & 7),
                     0, 0, mode, umask, false, false, Shape::plain});
    }
  }
  all.push_back({"root's job over a user's screen", 0, nobody, 0640, 022, false, false, Shape::plain});
  all.push_back({"a user's job over its own screen", nobody, nobody, 0640, 077, false, false, Shape::plain});
  all.push_back({"an ACL", 0, 0, 0640, 022, true, false, Shape::plain});
  all.push_back({"an ACL and a user attribute, a user's own", nobody, nobody, 0600, 022, true, true, Shape::plain});
  all.push_back({"an ACL on a user's own screen it may write, not read", nobody, nobody, 0240, 022, true, false,
                 Shape::plain});
  all.push_back({"a user attribute", 0, 0, 0644, 022, false, true, Shape::plain});
  all.push_back({"an ACL where the directory gives new files another", 0, 0, 0640, 022, true, false, Shape::plain,
                 false, true});
  // A new file is no program to run as its owner: the set-id bits go, and
  // the sticky bit, which means nothing on a file.
  all.push_back({"set-user-id and set-group-id", 0, 0, 06755, 022, false, false, Shape::plain});
  all.push_back({"sticky", 0, 0, 01644, 022, false, false, Shape::plain});
  all.push_back({"set-user-id, a user's own", nobody, nobody, 04744, 022, false, false, Shape::plain});
  all.push_back({"a security attribute, root's job", 0, nobody, 0644, 022, false, false, Shape::plain, true});
  all.push_back({"a security attribute, a user's own", nobody, nobody, 0644, 022, false, false, Shape::plain, true});
  all.push_back({"a symbolic link, written through", 0, 0, 0640, 022, true, true, Shape::through_link});
  all.push_back({"a second name", 0, 0, 0640, 022, false, true, Shape::two_names});
  all.push_back({"a mount point", 0, 0, 0640, 022, false, true, Shape::mount});
  return all;
}

TEST(ReplacedScreen, KeepsWhatTheManualPageSays) {
  const bool root = ::geteuid() == 0;
  const bool mounts = root && own_mounts();
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.what);
    if ((row.runner != 0 || row.owner != 0) && !root) {
      std::cout << "[  SKIPPED ] " << row.what << ": only root can give a file to another user\n";
      continue;
    }
    if (row.shape == Shape::mount && !mounts) {
      std::cout << "[  SKIPPED ] " << row.what << ": a bind mount needs root and a mount namespace\n";
      continue;
    }
    // The portable calls list no extended attributes: the rest is kept.
    const bool acl = row.acl && LINEPIK_LINUX_CALLS;
    const bool user_attribute = row.user_attribute && LINEPIK_LINUX_CALLS;
    const bool security_attribute = row.security_attribute && LINEPIK_LINUX_CALLS;
    const bool default_acl = row.default_acl && LINEPIK_LINUX_CALLS;
    if (acl != row.acl || user_attribute != row.user_attribute || security_attribute != row.security_attribute ||
        default_acl != row.default_acl) {
      // Said without the skip mark: the row's other checks still count.
      std::cout << row.what << ": its extended attributes left out, which the portable calls list not\n";
    }
    const testing::TempDir scratch;
    fs::permissions(scratch.path, fs::perms(0755));
    const fs::path dir = scratch.path / "screens";
    fs::create_directory(dir);
    ASSERT_EQ(0, ::chown(dir.c_str(), row.runner, row.runner));
    const fs::path file = dir / (row.shape == Shape::through_link ? "target.txt" : "screen.txt");
    put(file, "old");
    ASSERT_EQ(0, ::chown(file.c_str(), row.owner, row.owner));
    ASSERT_EQ(0, ::chmod(file.c_str(), row.mode));
    if (acl) {
      const std::string value = daemon_may_read(static_cast<std::uint16_t>(row.mode >> 6 & 7));
      ASSERT_EQ(0, ::setxattr(file.c_str(), "system.posix_acl_access", value.data(), value.size(), 0));
    }
    if (user_attribute) {
      ASSERT_EQ(0, ::setxattr(file.c_str(), "user.display", "hall-b", 6, 0));
    }
    if (security_attribute) {
      ASSERT_EQ(0, ::setxattr(file.c_str(), "security.linepik", "kept", 4, 0));
    }
    if (default_acl) {
      const std::string value = daemon_may_read(7, 6);
      ASSERT_EQ(0, ::setxattr(dir.c_str(), "system.posix_acl_default", value.data(), value.size(), 0));
    }
    if (row.shape == Shape::through_link) fs::create_symlink("target.txt", dir / "screen.txt");
    if (row.shape == Shape::two_names) fs::create_hard_link(file, dir / "other.txt");
    if (row.shape == Shape::mount) {
      put(dir / "source.txt", "outside");
      ASSERT_EQ(0, ::mount((dir / "source.txt").c_str(), file.c_str(), nullptr, MS_BIND, nullptr));
    }
    struct stat before {};
    ASSERT_EQ(0, ::stat(file.c_str(), &before));
    const std::string acl_before = attribute(file, "system.posix_acl_access");
    const std::string user_before = attribute(file, "user.display");

    const mode_t mask = ::umask(row.umask);
    ASSERT_EQ(0, ::setegid(row.runner));
    ASSERT_EQ(0, ::seteuid(row.runner));
    CountedRenames calls;
    PosixFiles files(calls);
    std::string error;
    std::string checked;
    const ScreenTarget target = files.check_screen((dir / "screen.txt").string(), checked);
    auto screen = files.create_screen((dir / "screen.txt").string(), error);
    const bool written = screen && screen->write("new", error) && screen->commit(error);
    const std::string note = screen ? screen->note() : "";
    screen.reset();
    ASSERT_EQ(0, ::seteuid(0));
    ASSERT_EQ(0, ::setegid(0));
    ::umask(mask);
    ASSERT_TRUE(written) << error;

    EXPECT_EQ("new", read(dir / "screen.txt"));
    // Replaced whole is a new file; written in place, the same one.
    const bool in_place = row.shape == Shape::two_names || row.shape == Shape::mount;
    struct stat after {};
    ASSERT_EQ(0, ::stat(file.c_str(), &after));
    EXPECT_EQ(in_place ? before.st_mode : before.st_mode & ~mode_t{07000}, after.st_mode);
    EXPECT_EQ(before.st_uid, after.st_uid);
    EXPECT_EQ(before.st_gid, after.st_gid);
    EXPECT_EQ(acl_before, attribute(file, "system.posix_acl_access"));
    EXPECT_EQ(user_before, attribute(file, "user.display"));
    // What the user may not set is lost, and said once.
    const bool lost = security_attribute && row.runner != 0;
    EXPECT_EQ(security_attribute && !lost ? "kept" : "", attribute(file, "security.linepik"));
    EXPECT_EQ(in_place, before.st_ino == after.st_ino);
    // A mount point is known before any rename where the kernel tells, as
    // Linux does; elsewhere, mounted from the same file system, only a
    // rename refused as busy shows it, and the checker cannot tell it.
    const bool mount_seen = row.shape == Shape::mount && LINEPIK_LINUX_CALLS;
    EXPECT_EQ(in_place && (row.shape != Shape::mount || mount_seen) ? 0 : 1, calls.renames);
    EXPECT_EQ(row.shape == Shape::through_link, fs::is_symlink(dir / "screen.txt"));
    if (row.shape == Shape::two_names) {
      EXPECT_EQ("new", read(dir / "other.txt"));
    }
    if (row.shape == Shape::mount) {
      EXPECT_EQ(0, ::umount(file.c_str()));
      EXPECT_EQ("new", read(dir / "source.txt"));
      EXPECT_EQ("old", read(file)) << "the file under the mount";
    }
    const std::string lost_note =
        "is in place, but the new file could not keep the old one's security.linepik (Operation not permitted)";
    EXPECT_EQ(row.shape == Shape::mount ? mount_point_note() : lost ? lost_note : "", note);
    EXPECT_EQ(mount_seen ? ScreenTarget::in_place : ScreenTarget::file, target);
    EXPECT_EQ(mount_seen ? mount_point_note() : "", checked);
  }
}

// A screen written in place on a full disk: a 32 KiB tmpfs, filled, with
// a screen of two names that the new screen outgrows.
TEST(ReplacedScreen, AFullDiskLeavesAScreenOfTwoNamesAsItWas) {
  if (::geteuid() != 0 || !own_mounts()) GTEST_SKIP() << "a tmpfs of its own needs root and a mount namespace";
  const testing::TempDir scratch;
  const fs::path dir = scratch.path;
  ASSERT_EQ(0, ::mount("none", dir.c_str(), "tmpfs", 0, "size=32k,mode=0755"));
  put(dir / "screen.txt", "old screen\r\n");
  fs::create_hard_link(dir / "screen.txt", dir / "other.txt");
  put(dir / "fill", std::string(std::size_t{64} * 1024, 'f'));
  ASSERT_GE(fs::file_size(dir / "fill"), 16u * 1024) << "the tmpfs took too little to be full";

  PosixFiles files;
  std::string error;
  auto screen = files.create_screen((dir / "screen.txt").string(), error);
  ASSERT_NE(nullptr, screen) << error;
  const std::string bytes(6000, 'n');
  EXPECT_FALSE(screen->write(bytes, error));
  EXPECT_EQ("No space left on device", error);
  screen.reset();
  EXPECT_EQ("old screen\r\n", read(dir / "other.txt"));
  EXPECT_EQ("old screen\r\n", read(dir / "screen.txt"));
  EXPECT_EQ(0, ::umount(dir.c_str()));
}

}  // namespace
}  // namespace linepik
