// A root job among directories and files of `nobody`: what another user
// could change is refused, with the cause and its fix on standard error;
// root's own files in root's own directories run as ever, and so does the
// same job run as a user of its own.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/program.h"

namespace linepik::testing {
namespace {

class RootJob : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to other users";
    const passwd* account = ::getpwnam("nobody");
    if (account == nullptr) GTEST_SKIP() << "needs the user nobody";
    nobody_ = account->pw_uid;
    nogroup_ = account->pw_gid;
    ::chmod(top_.path.c_str(), 0755);
    // nobody's own directory, and root's secrets that nobody may not see.
    make_directory("kiosk", nobody_, 0755);
    make_directory("secret", 0, 0700);
    file("secret/M.TXT", "old secret\r\n", 0, 0600);
    file("secret/shadow", "root:$6$hash:19000:0:99999:7:::\n", 0, 0600);
    make_directory("job", 0, 0755);
    file("job/lines.dat", "A line\r\n", 0, 0644);
  }

  std::string at(const std::string& name) const { return (top_.path / name).string(); }
  void own(const std::string& name, uid_t owner, mode_t mode) const {
    ASSERT_EQ(0, ::lchown(at(name).c_str(), owner, owner == 0 ? 0 : nogroup_));
    if (!fs::is_symlink(at(name))) {
      ASSERT_EQ(0, ::chmod(at(name).c_str(), mode));
    }
  }
  void make_directory(const std::string& name, uid_t owner, mode_t mode) const {
    fs::create_directory(at(name));
    own(name, owner, mode);
  }
  void file(const std::string& name, const std::string& bytes, uid_t owner, mode_t mode) const {
    top_.write(name, bytes);
    own(name, owner, mode);
  }
  void link(const std::string& name, const std::string& target, uid_t owner) const {
    fs::create_symlink(target, at(name));
    own(name, owner, 0);
  }
  // The run of the job in `directory` as `user`.
  ProgramRun run_in(const std::string& directory, uid_t user = 0) const {
    const gid_t group = user == 0 ? 0 : nogroup_;
    return run_linepik(at(directory), [user, group] {
      if (user != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0)) ::_exit(125);
    });
  }
  std::string owned_by_nobody(const std::string& name) const {
    return "the directory " + at(name) + " on its way belongs to uid " + std::to_string(nobody_) +
           ", who could replace what is in it: chown root " + at(name) + fix;
  }

  const std::string fix = ", or run the job as a user of its own";
  TempDir top_;
  uid_t nobody_ = 0;
  gid_t nogroup_ = 0;
};

// nobody links /.../kiosk/sub to root's secret directory; root's MONO
// screen is kiosk/sub/M.TXT.
TEST_F(RootJob, ADirectoryLinkOfAnotherUserOnTheWayToAScreenIsRefused) {
  link("kiosk/sub", at("secret"), nobody_);
  file("job/LINEPIK.CFG", config("lines.dat", "", at("kiosk/sub/M.TXT")), 0, 0644);
  const ProgramRun run = run_in("job");
  EXPECT_EQ(plain_banner + data_failure, run.out);
  EXPECT_EQ("linepik: cannot create MONO screen file " + at("kiosk/sub/M.TXT") +
                ": a symbolic link of another user (uid " + std::to_string(nobody_) + ") is not followed\n",
            run.err);
  EXPECT_EQ("old secret\r\n", top_.read("secret/M.TXT"));

  // The same link of root's own is followed.
  own("kiosk/sub", 0, 0);
  const ProgramRun trusted = run_in("job");
  EXPECT_EQ(plain_banner + lf_lines({mono_finished_line, "", done_line}), trusted.out);
  EXPECT_EQ(mono_screen(usual_line), top_.read("secret/M.TXT"));
}

// What a root run reads: LINEPIK.CFG and the data file.
TEST_F(RootJob, WhatAnotherUserCouldChangeIsNotRead) {
  make_directory("kiosk/data", nobody_, 0755);
  link("kiosk/data/LINES.DAT", at("secret/shadow"), nobody_);
  make_directory("kiosk/job", nobody_, 0755);
  make_directory("shared", 0, 0775);
  file("shared/lines.dat", "A line\r\n", 0, 0644);
  make_directory("sticky", 0, 01777);
  make_directory("sticky/theirs", nobody_, 0755);
  file("sticky/theirs/lines.dat", "A line\r\n", 0, 0644);
  file("sticky/lines.dat", "A line\r\n", 0, 0644);
  struct Case {
    const char* what;
    std::string directory;  // where the job runs, with its LINEPIK.CFG
    std::string data;       // the data file it names
    uid_t config_owner;
    mode_t config_mode;
    std::string console;    // after the banner
    std::string cause;      // on standard error, after "linepik: "
  } const cases[] = {
      {"a planted data file in nobody's directory", "job", at("kiosk/data/LINES.DAT"), 0, 0644, data_failure,
       "cannot open data file " + at("kiosk/data/LINES.DAT") + ": " + owned_by_nobody("kiosk")},
      {"LINEPIK.CFG that nobody wrote, in nobody's directory", "kiosk/job", at("job/lines.dat"), nobody_, 0644,
       config_failure, "cannot open LINEPIK.CFG: " + owned_by_nobody("kiosk")},
      {"LINEPIK.CFG of nobody's in root's directory", "job", "lines.dat", nobody_, 0644, config_failure,
       "cannot open LINEPIK.CFG: it belongs to uid " + std::to_string(nobody_) +
           ", and a root run trusts only root's files: chown root LINEPIK.CFG" + fix},
      {"root's LINEPIK.CFG that others may write", "job", "lines.dat", 0, 0666, config_failure,
       "cannot open LINEPIK.CFG: it is writable by group or others, and a root run trusts no file others can "
       "change: chmod go-w LINEPIK.CFG" + fix},
      {"a data file in a directory its group may write", "job", at("shared/lines.dat"), 0, 0644, data_failure,
       "cannot open data file " + at("shared/lines.dat") + ": the directory " + at("shared") +
           " on its way is writable by group or others, who could replace what is in it: chmod go-w " +
           at("shared") + fix},
      {"a data file under nobody's directory in a sticky one", "job", at("sticky/theirs/lines.dat"), 0, 0644,
       data_failure,
       "cannot open data file " + at("sticky/theirs/lines.dat") + ": the directory " + at("sticky") +
           " on its way is shared (sticky), and " + at("sticky/theirs") + " in it belongs to uid " +
           std::to_string(nobody_) + ": chown root " + at("sticky/theirs") + fix},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    file(c.directory + "/LINEPIK.CFG", config(c.data, at("screen.ans"), at("screen.txt")), c.config_owner,
         c.config_mode);
    const ProgramRun run = run_in(c.directory);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(plain_banner + c.console, run.out);
    EXPECT_EQ("linepik: " + c.cause + "\n", run.err);
    EXPECT_FALSE(top_.exists("screen.ans"));
    EXPECT_FALSE(top_.exists("screen.txt"));
  }

  // root's own files in root's directories, a sticky one among them, run
  // as ever.
  for (const std::string& data : {std::string("lines.dat"), at("sticky/lines.dat")}) {
    SCOPED_TRACE(data);
    file("job/LINEPIK.CFG", config(data, at("screen.ans"), at("screen.txt")), 0, 0644);
    const ProgramRun run = run_in("job");
    EXPECT_EQ(plain_banner + both_finished, run.out);
    EXPECT_EQ("", run.err);
    EXPECT_EQ(ansi_screen(usual_line), top_.read("screen.ans"));
    EXPECT_EQ(mono_screen(usual_line), top_.read("screen.txt"));
  }
}

// The fix the causes name: nobody's job in nobody's directory, run as nobody.
TEST_F(RootJob, TheSameJobRunAsAUserOfItsOwnRuns) {
  make_directory("kiosk/job", nobody_, 0755);
  file("kiosk/job/lines.dat", "A line\r\n", nobody_, 0644);
  link("kiosk/job/data.lnk", "lines.dat", nobody_);
  file("kiosk/job/LINEPIK.CFG", config("data.lnk", "screen.ans", "screen.txt"), nobody_, 0664);
  const ProgramRun run = run_in("kiosk/job", nobody_);
  EXPECT_EQ(plain_banner + both_finished, run.out);
  EXPECT_EQ("", run.err);
  EXPECT_EQ(ansi_screen(usual_line), top_.read("kiosk/job/screen.ans"));
}

}  // namespace
}  // namespace linepik::testing
