#pragma once

// A scratch directory that root fills with files, directories and links
// of other users, for the tests of what a run trusts: every entry is made
// with the owner and the mode given. Its group is root's for root's
// entries and the user nobody's group for anyone else's.

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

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
