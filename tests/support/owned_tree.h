#pragma once

// A scratch directory that root fills with files, directories and links
// of other users, for the tests of what a run trusts: every entry is made
// with the owner and the mode given. Its group is root's for root's
// entries and the user nobody's group for anyone else's.

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "support/temp_dir.h"

namespace linepik::testing {

class OwnedTree : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to other users";
    const passwd* account = ::getpwnam("nobody");
    if (account == nullptr) GTEST_SKIP() << "needs the user nobody";
    nobody_ = account->pw_uid;
    nogroup_ = account->pw_gid;
    ASSERT_EQ(0, ::chmod(top_.path.c_str(), 0755));  // nobody may come in
  }

  std::string at(const std::string& name) const { return (top_.path / name).string(); }
  // nobody as a cause names an owner.
  std::string nobody_owner() const { return "nobody (uid " + std::to_string(nobody_) + ")"; }
  void file(const std::string& name, uid_t owner, mode_t mode, const std::string& bytes) const {
    top_.write(name, bytes);
    own(name, owner, mode);
  }
  // A file that holds its own name, to tell which one a walk ended at.
  void file(const std::string& name, uid_t owner, mode_t mode) const { file(name, owner, mode, name); }
  void directory(const std::string& name, uid_t owner, mode_t mode) const {
    fs::create_directory(at(name));
    own(name, owner, mode);
  }
  void link(const std::string& name, const std::string& target, uid_t owner) const {
    fs::create_symlink(target, at(name));
    own_link(name, owner);
  }
  // A second name `name` for `target`, as another user may make one where
  // fs.protected_hardlinks is 0. A name keeps no trace of who made it, so
  // root makes it: the machine's setting stays as it is.
  void hard_link(const std::string& name, const std::string& target) const {
    ASSERT_EQ(0, ::link(at(target).c_str(), at(name).c_str())) << name << ": " << std::strerror(errno);
  }
  // `call`, a system call that returns 0 or -1 with errno set, made in a
  // child process as `owner`; the reason, when it fails. The child only
  // makes the call: the words of the reason are made before the fork.
  template <typename Call>
  std::string call_as(uid_t owner, const std::string& what, Call call) const {
    const std::string failed = "uid " + std::to_string(owner) + " cannot " + what + ": ";
    const gid_t group = group_of(owner);
    const pid_t child = ::fork();
    if (child == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(owner) != 0) ::_exit(125);
      ::_exit(call() == 0 ? 0 : errno);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return "cannot start the user's process";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return failed + std::strerror(WEXITSTATUS(status));
    return "";
  }
  void own_link(const std::string& name, uid_t owner) const {
    ASSERT_EQ(0, ::lchown(at(name).c_str(), owner, group_of(owner)));
  }
  void own(const std::string& name, uid_t owner, mode_t mode) const {
    ASSERT_EQ(0, ::chown(at(name).c_str(), owner, group_of(owner)));
    ASSERT_EQ(0, ::chmod(at(name).c_str(), mode));
  }
  gid_t group_of(uid_t owner) const { return owner == 0 ? 0 : nogroup_; }

  TempDir top_;
  uid_t nobody_ = 0;
  gid_t nogroup_ = 0;
};

}  // namespace linepik::testing
