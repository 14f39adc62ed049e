// The path walk on the real file system, as root with files and links of
// `nobody` and of a user that has no account, and as `nobody` itself.
#include "posix/safe_path.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "support/owned_tree.h"

namespace linepik {
namespace {

namespace fs = std::filesystem;

constexpr uid_t stranger = 23456;  // a uid of no account, owner of planted links

// What reading `name` the way LINEPIK.CFG is read ends in: the file's
// content, or the cause of the refusal.
std::string read_through(const std::string& name, PathTrust trust) {
  std::string error;
  const auto path = walk_path(name, trust, error);
  if (!path) return "refused: " + error;
  const Descriptor file(open_leaf(*path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat status {};
  if (file.get() < 0 || ::fstat(file.get(), &status) != 0) return std::string("failed: ") + std::strerror(errno);
  if (!trusted_file(*path, status, error)) return "untrusted: " + error;
  char bytes[64];
  const ssize_t count = ::read(file.get(), bytes, sizeof bytes);
  return count < 0 ? "unreadable" : std::string(bytes, static_cast<std::size_t>(count));
}

// `what` run in a child process as `user`, its answer passed back.
std::string as_user(uid_t user, const std::function<std::string()>& what) {
  int answer[2];
  if (::pipe(answer) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(answer[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0) ::_exit(125);
    const std::string text = what();
    if (::write(answer[1], text.data(), text.size()) < 0) ::_exit(124);
    ::_exit(0);
  }
  ::close(answer[1]);
  std::string text;
  char block[512];
  ssize_t count;
  while ((count = ::read(answer[0], block, sizeof block)) > 0) text.append(block, static_cast<std::size_t>(count));
  ::close(answer[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return text;
}

using SafePath = testing::OwnedTree;

struct Case {
  const char* name;
  std::string outcome;
};

void expect_outcomes(const Case* begin, const Case* end, const std::function<std::string(const std::string&)>& run) {
  for (const Case* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->name);
    EXPECT_EQ(c->outcome, run(c->name));
  }
}

TEST_F(SafePath, EveryLinkOnTheWayIsChecked) {
  directory("d", 0, 0755);
  file("d/f", 0, 0644);
  directory("kiosk", nobody_, 0755);
  link("kiosk/sub", at("d"), nobody_);   // a directory link on the way
  link("kiosk/leaf", at("d/f"), nobody_);
  link("roots", "d", 0);
  link("planted", "d", stranger);       // in root's 0755 directory, where only root could have put it
  link("chain", "roots", 0);            // links to links, the last relative to its own directory
  link("loop", "loop", 0);
  const std::string refused_nobody = "refused: a symbolic link of another user (uid " + std::to_string(nobody_) +
                                     ") is not followed";
  const std::string refused_stranger = "refused: a symbolic link of another user (uid 23456) is not followed";
  const Case as_root[] = {
      {"d/f", "d/f"},
      {"roots/f", "d/f"},
      {"chain/f", "d/f"},
      {"chain/../d/f", "d/f"},  // ".." from the directory the link led to
      {"kiosk/sub/f", refused_nobody},
      {"kiosk/leaf", refused_nobody},
      {"planted/f", refused_stranger},
      {"loop", "refused: Too many levels of symbolic links"},
      {"d/f/", "refused: Not a directory"},
      {"d/f/.", "refused: Not a directory"},
      {"missing/f", "refused: No such file or directory"},
      {"d/missing", "failed: No such file or directory"},
  };
  expect_outcomes(std::begin(as_root), std::end(as_root),
                  [&](const std::string& name) { return read_through(at(name), PathTrust::links); });

  // `nobody` follows its own links and root's, and another user's where
  // nobody else could have put it.
  const Case as_nobody[] = {
      {"kiosk/sub/f", "d/f"},
      {"kiosk/leaf", "d/f"},
      {"chain/f", "d/f"},
      {"planted/f", "d/f"},
  };
  for (const PathTrust trust : {PathTrust::links, PathTrust::root_owned}) {
    expect_outcomes(std::begin(as_nobody), std::end(as_nobody), [&](const std::string& name) {
      return as_user(nobody_, [&] { return read_through(at(name), trust); });
    });
  }
}

// A link's text cannot be changed, only the link replaced, by who can
// write its directory, and its owner says nothing of who put it there: a
// user follows any link, another user's too, in a directory that only
// root and that user can write, and none elsewhere. A root run follows
// root's alone.
TEST_F(SafePath, ALinkOfAnotherUserIsFollowedWhereNoOtherUserCouldHavePutIt) {
  directory("d", 0, 0755);
  file("d/f", 0, 0644);
  const struct {
    const char* directory;
    uid_t owner;
    mode_t mode;
    bool followed_by_nobody;
  } places[] = {
      {"roots", 0, 0755, true},
      {"roots-closed", 0, 0555, true},
      {"nobodys", nobody_, 0755, true},
      {"nobodys-closed", nobody_, 0555, true},  // nobody may chmod it back, but is the running user
      {"roots-group", 0, 0775, false},          // a group may have any members
      {"nobodys-group", nobody_, 0775, false},  // its own group too
      {"roots-open", 0, 0757, false},
      {"sticky", 0, 01777, false},  // sticky keeps entries, but anyone may add a link
      {"sticky-group", 0, 01775, false},
      {"strangers", stranger, 0755, false},  // its owner can change its mode at will
      {"strangers-closed", stranger, 0555, false},
  };
  const std::string refused = "refused: a symbolic link of another user (uid 23456) is not followed";
  const std::string fix = ": name the file it should lead to instead, or keep the link in a directory only this user "
                          "may write";
  const std::string shared = "refused: a run follows no symbolic link in a directory that group or others may write, "
                             "sticky or not, where another user could have put it" + fix;
  const std::string strangers = "refused: a run follows no symbolic link in a directory of another user (uid 23456), "
                                "who could have put it there" + fix;
  for (const auto& place : places) {
    SCOPED_TRACE(place.directory);
    const std::string in = place.directory;
    directory(in, 0, 0755);
    link(in + "/sub", at("d"), stranger);  // a directory on the way
    link(in + "/leaf", "../d/f", stranger);
    own(in, place.owner, place.mode);
    for (const std::string& name : {in + "/sub/f", in + "/leaf"}) {
      SCOPED_TRACE(name);
      for (const PathTrust trust : {PathTrust::links, PathTrust::root_owned}) {
        const std::string refused_nobody = place.owner == stranger ? strangers : shared;
        EXPECT_EQ(place.followed_by_nobody ? "d/f" : refused_nobody,
                  as_user(nobody_, [&] { return read_through(at(name), trust); }));
        EXPECT_EQ(refused, read_through(at(name), trust));
      }
    }
  }
}

TEST_F(SafePath, AsRootTrustsOnlyWhatNoOtherUserCanChange) {
  directory("d", 0, 0755);
  file("d/f", 0, 0644);
  file("d/open", 0, 0664);
  file("d/nobodys", nobody_, 0644);
  directory("kiosk", nobody_, 0755);
  directory("kiosk/d", 0, 0755);
  file("kiosk/d/f", 0, 0644);
  file("kiosk/f", 0, 0644);
  directory("shared", 0, 0775);
  file("shared/f", 0, 0644);
  directory("sticky", 0, 01777);
  file("sticky/f", 0, 0644);
  file("sticky/nobodys", nobody_, 0644);
  directory("sticky/d", 0, 0755);
  file("sticky/d/f", 0, 0644);
  directory("sticky/theirs", nobody_, 0755);
  file("sticky/theirs/f", 0, 0644);
  link("to-kiosk", "kiosk/d", 0);  // root's link, to a directory nobody can replace
  link("sticky/planted", "../d/f", nobody_);
  const std::string fix = ", or run the job as a user of its own";
  const std::string kiosk = "the directory " + at("kiosk") + " on its way belongs to " + nobody_owner() +
                            ", who could replace what is in it: chown root " + at("kiosk") + fix;
  const Case cases[] = {
      {"d/f", "d/f"},
      {"sticky/f", "sticky/f"},  // a sticky directory keeps root's entries
      {"sticky/d/f", "sticky/d/f"},
      {"d/open", "untrusted: it is writable by group or others, and a root run trusts no file others can change: "
                 "chmod go-w " + at("d/open") + fix},
      {"d/nobodys", "untrusted: it belongs to " + nobody_owner() +
                        ", and a root run trusts only root's files: chown root " + at("d/nobodys") + fix},
      {"sticky/nobodys", "untrusted: it belongs to " + nobody_owner() +
                             ", and a root run trusts only root's files: chown root " + at("sticky/nobodys") + fix},
      {"kiosk/f", "untrusted: " + kiosk},
      {"kiosk/d/f", "refused: " + kiosk},
      {"to-kiosk/f", "refused: " + kiosk},
      {"kiosk/../d/f", "d/f"},  // only root can change what ".." leads to
      {"kiosk/d/../../d/f", "refused: " + kiosk},
      {"shared/f", "untrusted: the directory " + at("shared") +
                       " on its way is writable by group or others, who could replace what is in it: chmod go-w " +
                       at("shared") + fix},
      {"sticky/theirs/f", "refused: the directory " + at("sticky") + " on its way is shared (sticky), and " +
                              at("sticky/theirs") + " in it belongs to " + nobody_owner() +
                              ": chown root " + at("sticky/theirs") + fix},
      {"sticky/planted", "refused: a symbolic link of another user (uid " + std::to_string(nobody_) +
                             ") is not followed"},
  };
  expect_outcomes(std::begin(cases), std::end(cases),
                  [&](const std::string& name) { return read_through(at(name), PathTrust::root_owned); });
  // A screen's walk checks links only.
  EXPECT_EQ("kiosk/d/f", read_through(at("kiosk/d/f"), PathTrust::links));
}

// The root rules, one row per condition: a link is followed only where no
// other user could have placed it, and the top of the directories above
// the current one, / itself, keeps what is in it. Each row below / runs in
// a child whose / is the directory `jail` of this tree.
TEST_F(SafePath, TheRootRules) {
  directory("d", 0, 0755);
  file("d/f", 0, 0644);
  directory("kiosk", nobody_, 0755);
  link("kiosk/roots", at("d/f"), 0);
  directory("kiosk-root-group", nobody_, 0755);
  link("kiosk-root-group/roots", at("d/f"), 0);
  ASSERT_EQ(0, ::chown(at("kiosk-root-group").c_str(), nobody_, 0));  // another user's, whose group is root's
  directory("group", 0, 0775);
  link("group/roots", at("d/f"), 0);
  directory("sticky", 0, 01777);
  link("sticky/roots", at("d/f"), 0);
  directory("links", 0, 0755);
  link("links/roots", at("d/f"), 0);
  link("links/twice", at("d/f"), 0);
  ASSERT_EQ(0, ::link(at("links/twice").c_str(), at("links/again").c_str()));
  link("links/nobodys", at("d/f"), nobody_);
  directory("jail", nobody_, 0755);
  directory("jail/d", 0, 0755);
  file("jail/d/f", 0, 0644);
  file("jail/f", 0, 0644);
  directory("safe-jail", 0, 0755);
  file("safe-jail/f", 0, 0644);
  const std::string fix = ": name the file it should lead to instead, or run the job as a user of its own";
  // The jail has no /etc/passwd: the owner has no name there.
  const std::string slash_of_nobody = "the directory / on its way belongs to uid " + std::to_string(nobody_) +
                                      ", who could replace what is in it: chown root /, or run the job as a user of "
                                      "its own";
  const struct {
    const char* what;
    const char* jail;  // the child's / for the row, or none
    const char* start;  // the current directory in the jail
    std::string name;
    std::string outcome;
  } rows[] = {
      {"root's link in root's own directory", nullptr, nullptr, at("links/roots"), "d/f"},
      {"another user's link", nullptr, nullptr, at("links/nobodys"),
       "refused: a symbolic link of another user (uid " + std::to_string(nobody_) + ") is not followed"},
      {"root's link in another user's directory", nullptr, nullptr, at("kiosk/roots"),
       "refused: a root run follows no symbolic link in a directory of another user (uid " +
           std::to_string(nobody_) + "), who could have put it there" + fix},
      {"root's link in another user's directory of root's group", nullptr, nullptr, at("kiosk-root-group/roots"),
       "refused: a root run follows no symbolic link in a directory of another user (uid " +
           std::to_string(nobody_) + "), who could have put it there" + fix},
      {"root's link in a directory its group may write", nullptr, nullptr, at("group/roots"),
       "refused: a root run follows no symbolic link in a directory that group or others may write, sticky or not, "
       "where another user could have put it" + fix},
      {"root's link in a sticky directory", nullptr, nullptr, at("sticky/roots"),
       "refused: a root run follows no symbolic link in a directory that group or others may write, sticky or not, "
       "where another user could have put it" + fix},
      {"root's link of two names", nullptr, nullptr, at("links/twice"),
       "refused: a root run follows no symbolic link of 2 links, whose other names another user may have made" + fix},
      {"/ of root's, a relative name", "safe-jail", "/", "f", "safe-jail/f"},
      {"/ of another user's, a relative name from /", "jail", "/", "f", "refused: " + slash_of_nobody},
      {"/ of another user's, a relative name from below it", "jail", "/d", "f", "refused: " + slash_of_nobody},
      {"/ of another user's, a name from /", "jail", "/", "/f", "refused: " + slash_of_nobody},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    for (const PathTrust trust : {PathTrust::links, PathTrust::root_owned}) {
      // A screen's walk checks no directory above the current one.
      if (row.jail && trust == PathTrust::links) continue;
      if (!row.jail) {
        EXPECT_EQ(row.outcome, read_through(row.name, trust));
        continue;
      }
      const std::string jail = at(row.jail);
      EXPECT_EQ(row.outcome, as_user(0, [&] {
                  return ::chroot(jail.c_str()) == 0 && ::chdir(row.start) == 0 ? read_through(row.name, trust)
                                                                                 : "no chroot";
                }));
    }
  }
}

// A relative name is only as safe as the current directory and every
// directory above it.
TEST_F(SafePath, AsRootARelativeNameChecksTheCurrentDirectoryAndItsAncestors) {
  directory("d", 0, 0755);
  file("d/f", 0, 0644);
  directory("kiosk", nobody_, 0755);
  file("kiosk/f", 0, 0644);
  directory("kiosk/d", 0, 0755);
  file("kiosk/d/f", 0, 0644);
  const std::string fix = ", or run the job as a user of its own";
  const std::string kiosk = "the directory " + at("kiosk") + " on its way belongs to " + nobody_owner() +
                            ", who could replace what is in it: chown root " + at("kiosk") + fix;
  const struct {
    const char* directory;
    std::string outcome;
  } cases[] = {
      {"d", "d/f"},
      {"kiosk", "untrusted: " + kiosk},
      {"kiosk/d", "refused: " + kiosk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.directory);
    const std::string folder = at(c.directory);
    // The same directory behind the kernel's link to it.
    for (const char* name : {"f", "/proc/self/cwd/f"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(c.outcome, as_user(0, [&] {
                  return ::chdir(folder.c_str()) == 0 ? read_through(name, PathTrust::root_owned) : "no chdir";
                }));
    }
  }
}

// The walk looks at a name and the open follows: a file swapped for a link
// in between is never opened through the link, for reading or writing.
TEST(SafePathSwap, ALinkSwappedInAfterTheLookIsNotOpened) {
  testing::TempDir dir;
  dir.write("target", "target\n");
  for (const int flags : {O_RDONLY, O_WRONLY}) {
    SCOPED_TRACE(flags);
    dir.write("leaf", "leaf\n");
    for (const PathTrust trust : {PathTrust::links, PathTrust::root_owned}) {
      std::string error;
      const auto path = walk_path((dir.path / "leaf").string(), trust, error);
      ASSERT_TRUE(path) << error;
      fs::remove(dir.path / "leaf");
      fs::create_symlink(dir.path / "target", dir.path / "leaf");
      const Descriptor opened(open_leaf(*path, flags | O_NONBLOCK | O_CLOEXEC));
      EXPECT_EQ(-1, opened.get());
      EXPECT_EQ(ELOOP, errno);
      fs::remove(dir.path / "leaf");
      dir.write("leaf", "leaf\n");
    }
  }
  EXPECT_EQ("target\n", dir.read("target"));
}

// /dev/fd/N and /proc/self/fd/N are the process's own descriptors: the
// kernel opens what they stand for, though their text ("pipe:[N]",
// "/x (deleted)") is no path.
TEST(SafePathOwnDescriptors, AreOpenedAsTheKernelResolvesThem) {
  int pipe_ends[2];
  ASSERT_EQ(0, ::pipe(pipe_ends));
  const Descriptor reader(pipe_ends[0]), writer(pipe_ends[1]);
  std::string gone = (fs::temp_directory_path() / "linepik-gone-XXXXXX").string();
  const Descriptor deleted(::mkstemp(gone.data()));
  ASSERT_GE(deleted.get(), 0);
  ASSERT_EQ(0, ::unlink(gone.c_str()));
  const struct {
    std::string name;
    int read_back;
  } cases[] = {
      {"/dev/fd/" + std::to_string(writer.get()), reader.get()},
      {"/proc/self/fd/" + std::to_string(writer.get()), reader.get()},
      {"/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(writer.get()), reader.get()},
      {"/proc/self/fd/" + std::to_string(deleted.get()), deleted.get()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const auto path = walk_path(c.name, PathTrust::links, error);
    ASSERT_TRUE(path) << error;
    EXPECT_TRUE(path->kernel_link);
    const Descriptor opened(open_leaf(*path, O_WRONLY | O_CLOEXEC));
    ASSERT_GE(opened.get(), 0) << std::strerror(errno);
    ASSERT_EQ(5, ::write(opened.get(), "bytes", 5));
    char got[5] = {};
    const bool a_pipe = c.read_back == reader.get();
    ASSERT_EQ(5, a_pipe ? ::read(c.read_back, got, 5) : ::pread(c.read_back, got, 5, 0));
    EXPECT_EQ("bytes", std::string(got, 5));
  }
}

}  // namespace
}  // namespace linepik
