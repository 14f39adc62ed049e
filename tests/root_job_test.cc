// A root job among directories and files of `nobody`: what another user
// could change is refused, with the cause and its fix on standard error;
// root's own files in root's own directories run as ever, and so does the
// same job run as a user of its own.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/owned_tree.h"
#include "support/program.h"
#include "support/run_as_user.h"

namespace linepik::testing {
namespace {

class RootJob : public OwnedTree {
 protected:
  void SetUp() override {
    OwnedTree::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // nobody's own directory, and root's secrets that nobody may not see.
    directory("kiosk", nobody_, 0755);
    directory("secret", 0, 0700);
    file("secret/M.TXT", 0, 0600, "old secret\r\n");
    file("secret/shadow", 0, 0600, "root:$6$hash:19000:0:99999:7:::\n");
    directory("job", 0, 0755);
    file("job/lines.dat", 0, 0644, "A line\r\n");
  }

  // The run of the job in `folder` as `user`.
  ProgramRun run_in(const std::string& folder, uid_t user = 0) const {
    return user == 0 ? run_linepik(at(folder)) : run_linepik_as(at(folder), user, group_of(user));
  }
  std::string owned_by_nobody(const std::string& name) const {
    return "the directory " + at(name) + " on its way belongs to " + nobody_owner() +
           ", who could replace what is in it: chown root " + at(name) + fix;
  }

  std::string link_in_shared_directory() const {
    return "a root run follows no symbolic link in a directory that group or others may write, sticky or not, "
           "where another user could have put it: name the file it should lead to instead" + fix;
  }
  std::string link_in_nobodys_directory() const {
    return "a root run follows no symbolic link in a directory of another user (uid " + std::to_string(nobody_) +
           "), who could have put it there: name the file it should lead to instead" + fix + "\n";
  }

  const std::string fix = ", or run the job as a user of its own";
};

// nobody links /.../kiosk/sub to root's secret directory; root's MONO
// screen is kiosk/sub/M.TXT.
TEST_F(RootJob, ADirectoryLinkOfAnotherUserOnTheWayToAScreenIsRefused) {
  link("kiosk/sub", at("secret"), nobody_);
  file("job/LINEPIK.CFG", 0, 0644, config("lines.dat", "", at("kiosk/sub/M.TXT")));
  const ProgramRun run = run_in("job");
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(plain_banner + data_failure, run.out);
  EXPECT_EQ("linepik: cannot create MONO screen file " + at("kiosk/sub/M.TXT") +
                ": a symbolic link of another user (uid " + std::to_string(nobody_) + ") is not followed\n",
            run.err);
  EXPECT_EQ("old secret\r\n", top_.read("secret/M.TXT"));

  // The same link of root's own is refused too: nobody may have renamed it
  // there. In root's own directory it is followed.
  own_link("kiosk/sub", 0);
  const ProgramRun renamed = run_in("job");
  EXPECT_EQ(1, renamed.status);
  EXPECT_EQ("linepik: cannot create MONO screen file " + at("kiosk/sub/M.TXT") + ": " +
                link_in_nobodys_directory(),
            renamed.err);
  EXPECT_EQ("old secret\r\n", top_.read("secret/M.TXT"));
  fs::rename(at("kiosk/sub"), at("job/sub"));
  file("job/LINEPIK.CFG", 0, 0644, config("lines.dat", "", at("job/sub/M.TXT")));
  const ProgramRun trusted = run_in("job");
  EXPECT_EQ(plain_banner + lf_lines({mono_finished_line, "", done_line}), trusted.out);
  EXPECT_EQ(mono_screen(usual_line), top_.read("secret/M.TXT"));
}

// The way to put a root link where a root run writes its screen with no
// setting of the system: nobody renames a link root once made in nobody's
// own directory to the screen's name.
TEST_F(RootJob, ARootLinkRenamedIntoAnotherUsersDirectoryIsNotFollowed) {
  directory("display", nobody_, 0755);
  file("secret/secret.conf", 0, 0600, "ROOT ONLY\n");
  link("display/notes.link", at("secret/secret.conf"), 0);
  ASSERT_EQ("", call_as(nobody_, "rename", [&] {
              return ::rename(at("display/notes.link").c_str(), at("display/SCREEN.ANS").c_str());
            }));
  file("job/LINEPIK.CFG", 0, 0644, config("lines.dat", at("display/SCREEN.ANS"), ""));
  const ProgramRun run = run_in("job");
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(plain_banner + data_failure, run.out);
  EXPECT_EQ("linepik: cannot create ANSI screen file " + at("display/SCREEN.ANS") + ": " +
                link_in_nobodys_directory(),
            run.err);
  EXPECT_EQ("ROOT ONLY\n", top_.read("secret/secret.conf"));
  EXPECT_TRUE(fs::is_symlink(at("display/SCREEN.ANS")));
}

// Whatever a root run refuses, linepik-check run as root gives as an
// error, in the run's own words: a device of two names in nobody's
// directory, a root link nobody may have put there.
TEST_F(RootJob, TheCheckerAsRootReportsWhatARootRunRefusesAsAnError) {
  ASSERT_EQ(0, ::mknod(at("kiosk/null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)));
  ASSERT_EQ(0, ::link(at("kiosk/null").c_str(), at("kiosk/second").c_str()));
  link("kiosk/roots.ans", at("secret/M.TXT"), 0);
  for (const char* screen : {"kiosk/second", "kiosk/roots.ans"}) {
    SCOPED_TRACE(screen);
    const std::string name = at(screen);
    file("job/LINEPIK.CFG", 0, 0644, config("lines.dat", name, ""));
    const ProgramRun run = run_in("job");
    EXPECT_EQ(1, run.status);
    const std::string failed = "linepik: cannot create ANSI screen file " + name + ": ";
    ASSERT_TRUE(run.err.starts_with(failed)) << run.err;
    const std::string cause = run.err.substr(failed.size(), run.err.size() - failed.size() - 1);
    const ProgramRun check = run_linepik_check(at("job"), {});
    EXPECT_EQ(1, check.status);
    const std::string error = "LINEPIK.CFG:3: error: value 3 (ANSI screen file) " + name + " cannot be written: ";
    // The cause gives the fix: no word of making the directory or of rights.
    EXPECT_NE(std::string::npos, check.err.find(error + cause + "; a run fails there\n")) << check.err;
  }
  EXPECT_EQ("old secret\r\n", top_.read("secret/M.TXT"));
}

// A job of nobody's, checked by root: the report says that it is checked
// as nobody, then what root itself refuses, with no advice to make the
// LINEPIK.CFG that is there.
TEST_F(RootJob, TheCheckerAsRootOfAnotherUsersJobSaysHowToCheckItAsThatUser) {
  directory("kiosk/job", nobody_, 0755);
  file("kiosk/job/lines.dat", nobody_, 0644, "A line\r\n");
  file("kiosk/job/LINEPIK.CFG", nobody_, 0644, config("lines.dat", "screen.ans", ""));
  const ProgramRun check = run_linepik_check(at("kiosk"), {"job"});
  EXPECT_EQ(1, check.status);
  EXPECT_EQ("job/LINEPIK.CFG: warning: belongs to nobody, and this check runs as root: a job of nobody is checked "
            "as nobody (sudo -u nobody linepik-check 'job', or without sudo runuser -u nobody -- linepik-check 'job'); "
            "what follows is what a run as root would meet here\n"
            "job/LINEPIK.CFG: error: cannot open LINEPIK.CFG: " + owned_by_nobody("kiosk") +
                "; a run shows \"Cannot open LINEPIK.CFG file\"\n"
                "linepik-check: 1 error, 1 warning: a run would fail\n",
            check.err);
}

// What a root run reads: LINEPIK.CFG and the data file.
TEST_F(RootJob, WhatAnotherUserCouldChangeIsNotRead) {
  directory("kiosk/data", nobody_, 0755);
  link("kiosk/data/LINES.DAT", at("secret/shadow"), nobody_);
  directory("kiosk/job", nobody_, 0755);
  directory("shared", 0, 0775);
  file("shared/lines.dat", 0, 0644, "A line\r\n");
  directory("sticky", 0, 01777);
  directory("sticky/theirs", nobody_, 0755);
  file("sticky/theirs/lines.dat", 0, 0644, "A line\r\n");
  file("sticky/lines.dat", 0, 0644, "A line\r\n");
  link("sticky/lines.lnk", at("job/lines.dat"), 0);
  link("job/LINES.LNK", "lines.dat", 0);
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
       "cannot open LINEPIK.CFG: it belongs to " + nobody_owner() +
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
           " on its way is shared (sticky), and " + at("sticky/theirs") + " in it belongs to " +
           nobody_owner() + ": chown root " + at("sticky/theirs") + fix},
      {"root's own link in a sticky directory, where anyone could have put it", "job", at("sticky/lines.lnk"), 0,
       0644, data_failure, "cannot open data file " + at("sticky/lines.lnk") + ": " + link_in_shared_directory()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    file(c.directory + "/LINEPIK.CFG", c.config_owner, c.config_mode,
         config(c.data, at("screen.ans"), at("screen.txt")));
    const ProgramRun run = run_in(c.directory);
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(plain_banner + c.console, run.out);
    // A LINEPIK.CFG not opened is named with the directory it was looked for in.
    const std::string where = c.console == config_failure ? "; looked for in the current directory, " + at(c.directory) : "";
    EXPECT_EQ("linepik: " + c.cause + where + "\n", run.err);
    EXPECT_FALSE(top_.exists("screen.ans"));
    EXPECT_FALSE(top_.exists("screen.txt"));
  }

  // root's own files in root's directories, a sticky one among them, run
  // as ever.
  for (const std::string& data : {std::string("lines.dat"), at("sticky/lines.dat"), std::string("LINES.LNK")}) {
    SCOPED_TRACE(data);
    file("job/LINEPIK.CFG", 0, 0644, config(data, at("screen.ans"), at("screen.txt")));
    const ProgramRun run = run_in("job");
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(plain_banner + both_finished, run.out);
    EXPECT_EQ("", run.err);
    EXPECT_EQ(ansi_screen(usual_line), top_.read("screen.ans"));
    EXPECT_EQ(mono_screen(usual_line), top_.read("screen.txt"));
  }
}

// Where any user may hard-link any file (fs.protected_hardlinks=0), a
// second name proves nothing of who made it. The names nobody could make
// there to root's files, made by root whatever the machine's setting.
class RootJobHardLinks : public RootJob {
 protected:
  void SetUp() override {
    RootJob::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Root's files in a directory anyone may enter, that only root may read
    // or write, and a shared directory like /tmp.
    directory("vault", 0, 0755);
    file("vault/shadow", 0, 0600, "root:$6$hash:19000:0:99999:7:::\r\n");
    file("vault/M.TXT", 0, 0644, "old vault file\r\n");
    file("vault/T.TXT", 0, 0644, "old vault file\r\n");
    directory("sticky", 0, 01777);
  }
  std::string links_refused(const std::string& name) const {
    return "it has 2 links, and a root run trusts no file that another user may have linked in: remove the names "
           "it should not have (find / -xdev -samefile " + name + ")" + fix;
  }
};

// As cron takes no crontab of several links: LINEPIK.CFG and the data
// file of a root run are refused, with the cause and the fix.
TEST_F(RootJobHardLinks, AFileOfSeveralLinksIsNotRead) {
  // nobody's second name for root's secret, in the shared directory.
  hard_link("sticky/LINES.DAT", "vault/shadow");
  file("job/LINEPIK.CFG", 0, 0644, config(at("sticky/LINES.DAT"), at("screen.ans"), at("screen.txt")));
  ProgramRun run = run_in("job");
  EXPECT_EQ(plain_banner + data_failure, run.out);
  EXPECT_EQ("linepik: cannot open data file " + at("sticky/LINES.DAT") + ": " + links_refused(at("sticky/LINES.DAT")) +
                "\n",
            run.err);
  EXPECT_FALSE(top_.exists("screen.ans"));
  EXPECT_FALSE(top_.exists("screen.txt"));

  // Root's own LINEPIK.CFG with a second name, as cron refuses it too.
  file("job/LINEPIK.CFG", 0, 0644, config("lines.dat", at("screen.ans"), at("screen.txt")));
  fs::create_hard_link(at("job/LINEPIK.CFG"), at("job/LINEPIK.OLD"));
  run = run_in("job");
  EXPECT_EQ(plain_banner + config_failure, run.out);
  EXPECT_EQ("linepik: cannot open LINEPIK.CFG: " + links_refused("LINEPIK.CFG") + "; looked for in the current directory, " +
                at("job") + "\n",
            run.err);
  EXPECT_FALSE(top_.exists("screen.ans"));

  // Its fix: a file of its own.
  fs::remove(at("job/LINEPIK.OLD"));
  run = run_in("job");
  EXPECT_EQ(plain_banner + both_finished, run.out);
  EXPECT_EQ("", run.err);
}

// A hard link of a root link is root's link: nobody's, of root's link to
// root's secret, made the screen in nobody's directory, and the data file
// in a sticky one that root's job names.
TEST_F(RootJobHardLinks, AHardLinkOfARootLinkIsNotFollowed) {
  link("vault/secret.lnk", at("vault/shadow"), 0);
  hard_link("kiosk/SCREEN.ANS", "vault/secret.lnk");
  hard_link("sticky/LINES.DAT", "vault/secret.lnk");
  const std::string secret = top_.read("vault/shadow");

  file("job/LINEPIK.CFG", 0, 0644, config("lines.dat", at("kiosk/SCREEN.ANS"), ""));
  ProgramRun run = run_in("job");
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(plain_banner + data_failure, run.out);
  EXPECT_EQ("linepik: cannot create ANSI screen file " + at("kiosk/SCREEN.ANS") + ": " + link_in_nobodys_directory(),
            run.err);

  file("job/LINEPIK.CFG", 0, 0644, config(at("sticky/LINES.DAT"), at("screen.ans"), at("screen.txt")));
  run = run_in("job");
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(plain_banner + data_failure, run.out);
  EXPECT_EQ("linepik: cannot open data file " + at("sticky/LINES.DAT") + ": " + link_in_shared_directory() + "\n",
            run.err);
  EXPECT_FALSE(top_.exists("screen.ans")) << "the secret on a screen";
  EXPECT_FALSE(top_.exists("screen.txt"));
  EXPECT_EQ(secret, top_.read("vault/shadow"));
}

// A screen of several links in a directory another user may write is
// never written through: a regular one is replaced by a new file, whatever
// its other names lead to; anything else is refused.
TEST_F(RootJobHardLinks, AScreenOfSeveralLinksInAnotherUsersDirectoryIsReplaced) {
  struct Case {
    const char* what;
    std::string link;     // made by nobody, to `target`
    std::string target;
    std::string screen;   // the MONO screen named in LINEPIK.CFG
    std::string written;  // the file that holds the screen afterwards
    uid_t owner;          // of `written`: the replaced file's
  } const cases[] = {
      {"nobody's second name for root's file, as the screen", "kiosk/M.TXT", "vault/M.TXT", at("kiosk/M.TXT"),
       "kiosk/M.TXT", 0},
      {"nobody's second name for nobody's own file", "kiosk/other.txt", "kiosk/own.txt", at("kiosk/own.txt"),
       "kiosk/own.txt", nobody_},
      {"root's link to nobody's second name for root's file", "kiosk/T.TXT", "vault/T.TXT", at("job/screen.lnk"),
       "kiosk/T.TXT", 0},
  };
  file("kiosk/own.txt", nobody_, 0644, "old own file\r\n");
  link("job/screen.lnk", at("kiosk/T.TXT"), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hard_link(c.link, c.target);
    const std::string before = top_.read(c.target);
    file("job/LINEPIK.CFG", 0, 0644, config("lines.dat", "", c.screen));
    const ProgramRun run = run_in("job");
    EXPECT_EQ(plain_banner + lf_lines({mono_finished_line, "", done_line}), run.out);
    EXPECT_EQ("", run.err);
    EXPECT_EQ(mono_screen(usual_line), top_.read(c.written));
    EXPECT_EQ(before, top_.read(c.target == c.written ? c.link : c.target)) << "written through its other name";
    struct stat written {};
    ASSERT_EQ(0, ::stat(at(c.written).c_str(), &written));
    EXPECT_EQ(1u, written.st_nlink);
    EXPECT_EQ(c.owner, written.st_uid);
  }
  EXPECT_EQ("old vault file\r\n", top_.read("vault/M.TXT"));
  EXPECT_EQ("old vault file\r\n", top_.read("vault/T.TXT"));
  EXPECT_TRUE(fs::is_symlink(at("job/screen.lnk")));
}

TEST_F(RootJobHardLinks, AFifoOfSeveralLinksInAnotherUsersDirectoryIsRefused) {
  ASSERT_EQ(0, ::mkfifo(at("kiosk/fifo").c_str(), 0666));
  ASSERT_EQ(0, ::chown(at("kiosk/fifo").c_str(), nobody_, nogroup_));
  hard_link("kiosk/second", "kiosk/fifo");
  // A reader, so that only the links can refuse the FIFO.
  const int reader = ::open(at("kiosk/fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  file("job/LINEPIK.CFG", 0, 0644, config("lines.dat", at("kiosk/second"), ""));
  const ProgramRun run = run_in("job");
  char byte = 0;
  const ssize_t read = ::read(reader, &byte, 1);
  ::close(reader);
  EXPECT_EQ(plain_banner + data_failure, run.out);
  EXPECT_EQ("linepik: cannot create ANSI screen file " + at("kiosk/second") +
                ": it has 2 links in a directory that other users may write, and a root run writes through no name "
                "there that could be another file's: remove its other names, or run the job as a user of its own\n",
            run.err);
  EXPECT_LE(read, 0) << "written into the FIFO";
}

// The screen's rules of who replaces and who writes in place, a row per
// condition: a user replaces another's file in a sticky directory only
// when the directory is the user's; root never writes through a second
// name in a directory another user owns or may write, and does in its own.
TEST_F(RootJob, TheScreenRulesOfReplacingAndWritingInPlace) {
  directory("kiosk/job", nobody_, 0755);
  file("kiosk/job/lines.dat", nobody_, 0644, "A line\r\n");
  directory("own-sticky", nobody_, 01777);
  directory("root-sticky", 0, 01777);
  directory("group", 0, 0775);
  struct Row {
    const char* what;
    uid_t runner;
    std::string directory;  // holds the screen S.TXT, of root's, mode 0666
    bool second_name;       // S.TXT has a second name, OTHER.TXT, there
    bool replaced;          // else written in place
  } const rows[] = {
      {"a user, another's file in the user's own sticky directory", nobody_, "own-sticky", false, true},
      {"a user, another's file in root's sticky directory", nobody_, "root-sticky", false, false},
      {"root, a file of two names in another user's directory", 0, "kiosk", true, true},
      {"root, a file of two names in a directory its group may write", 0, "group", true, true},
      {"root, a file of two names in root's own directory", 0, "job", true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string screen = row.directory + "/S.TXT";
    file(screen, 0, 0666, "old\r\n");
    if (row.second_name) fs::create_hard_link(at(screen), at(row.directory + "/OTHER.TXT"));
    struct stat before {};
    ASSERT_EQ(0, ::stat(at(screen).c_str(), &before));
    const std::string job = row.runner == 0 ? "job" : "kiosk/job";
    file(job + "/LINEPIK.CFG", row.runner, 0644, config("lines.dat", "", at(screen)));
    const ProgramRun run = run_in(job, row.runner);
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ(mono_screen(usual_line), top_.read(screen));
    struct stat after {};
    ASSERT_EQ(0, ::stat(at(screen).c_str(), &after));
    EXPECT_EQ(row.replaced, after.st_ino != before.st_ino);
    if (row.second_name) {
      EXPECT_EQ(row.replaced ? "old\r\n" : mono_screen(usual_line), top_.read(row.directory + "/OTHER.TXT"));
      fs::remove(at(row.directory + "/OTHER.TXT"));
    }
  }
}

// The fix the causes name: nobody's job in nobody's directory, run as nobody.
TEST_F(RootJob, TheSameJobRunAsAUserOfItsOwnRuns) {
  directory("kiosk/job", nobody_, 0755);
  file("kiosk/job/lines.dat", nobody_, 0644, "A line\r\n");
  link("kiosk/job/data.lnk", "lines.dat", nobody_);
  file("kiosk/job/LINEPIK.CFG", nobody_, 0664, config("data.lnk", "screen.ans", "screen.txt"));
  const ProgramRun run = run_in("kiosk/job", nobody_);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(plain_banner + both_finished, run.out);
  EXPECT_EQ("", run.err);
  EXPECT_EQ(ansi_screen(usual_line), top_.read("kiosk/job/screen.ans"));
}

}  // namespace
}  // namespace linepik::testing
