// The reading side of the POSIX file layer on the real file system, in a
// temporary directory of its own.
#include "posix/posix_files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "support/owned_tree.h"

namespace linepik {
namespace {

namespace fs = std::filesystem;

// Googletest builds a new fixture for every test, so neither the directory nor what files_
// remembers of directories it has met carries over from one test to the next.
class PosixFilesReading : public ::testing::Test {
 protected:
  PosixFilesReading() {
    std::string pattern = (fs::temp_directory_path() / "linepik-files-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so pattern must be a modifiable string.
    // ADD_FAILURE is used because the ASSERT macros return from the function, which a constructor
    // does not allow.
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "no temporary directory";
    dir_ = pattern;
  }
  ~PosixFilesReading() override {
    // With an error_code, remove_all reports a failed removal there instead of throwing out of a
    // destructor.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  Text path(const std::string& name) const { return (dir_ / name).string(); }
  void write(const std::string& name, const std::string& bytes) const {
    // Binary mode keeps \r\n as given. An existing file is truncated and rewritten under the same
    // inode, so an InputFile already open on it sees the new bytes.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string read_at(InputFile& file, std::uint64_t offset, std::size_t size) {
    std::string bytes(size, '\0');
    std::string error;
    const auto count = file.read_at(offset, bytes.data(), size, error);
    EXPECT_TRUE(count) << error;
    // Cut to the count read, so a short read shows as a shorter string; a failed read records a
    // failure and gives an empty one.
    bytes.resize(count.value_or(0));
    return bytes;
  }

  PosixFiles files_;
  fs::path dir_;
};

TEST_F(PosixFilesReading, ReadsFromAnyOffsetToTheEnd) {
  write("lines.dat", "one\r\ntwo\r\n");
  std::string error;
  const auto file = files_.open_for_reading(path("lines.dat"), error);
  ASSERT_TRUE(file) << error;
  EXPECT_EQ("one\r\ntwo\r\n", read_at(*file, 0, 100));
  // "one\r\n" fills bytes 0 to 4, so offset 5 is the t of the second line.
  EXPECT_EQ("two", read_at(*file, 5, 3));
  // The file has 10 bytes: offset 10 is exactly its end and 1000 far past it. Both are successful
  // reads of nothing, not errors.
  EXPECT_EQ("", read_at(*file, 10, 4));
  EXPECT_EQ("", read_at(*file, 1000, 4));
  EXPECT_EQ("one", read_at(*file, 0, 3)) << "a read moves no shared position";
}

// A file's start, read once, is read again from what that read gave, and
// its end from a read that met it: every read gives what the file holds,
// whatever its size against what is kept of its start.
TEST_F(PosixFilesReading, ReadsOfItsStartGiveWhatTheFileHolds) {
  const struct {
    std::uint64_t offset;
    std::size_t size;
  } reads[] = {{0, 4096}, {0, 512}, {1, 4096}, {4095, 2}, {4096, 10}, {100, 5000}, {0, 8192}, {20000, 1}};
  for (const std::size_t length : {0, 1, 96, 837, 4095, 4096, 4097, 10000}) {
    SCOPED_TRACE(length);
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) bytes += static_cast<char>('a' + i % 23);
    write("lines.dat", bytes);
    std::string error;
    const auto file = files_.open_for_reading(path("lines.dat"), error);
    ASSERT_TRUE(file) << error;
    for (int pass = 0; pass < 2; ++pass) {
      for (const auto& read : reads) {
        SCOPED_TRACE(std::to_string(read.offset) + ", " + std::to_string(read.size));
        const std::string expected = read.offset < length ? bytes.substr(read.offset, read.size) : "";
        EXPECT_EQ(expected, read_at(*file, read.offset, read.size));
      }
      // The read that meets the end, then all of it again.
      EXPECT_EQ("", read_at(*file, length, 4096));
    }
  }
}

// A screen's name leads where the walk a screen takes would: a plain name
// in the current directory looked at there, a link followed, a name of
// several parts walked; a missing name leads nowhere.
TEST_F(PosixFilesReading, IdentityOfANameIsTheFileItsWalkReaches) {
  write("plain", "a file");
  fs::create_directory(dir_ / "sub");
  write("sub/inner", "another");
  fs::create_symlink("plain", dir_ / "link");
  const auto identity = [&](const std::string& name) {
    struct stat status {};
    EXPECT_EQ(0, ::stat((dir_ / name).c_str(), &status)) << name;
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  };
  const struct {
    std::string name;
    std::optional<std::string> reaches;  // nullopt: nothing
  } cases[] = {
      {"plain", "plain"}, {"link", "plain"},    {"sub", "sub"},           {"sub/inner", "sub/inner"},
      {"./plain", "plain"}, {"missing", std::nullopt}, {"sub/missing", std::nullopt},
  };
  const fs::path before = fs::current_path();
  fs::current_path(dir_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<FileIdentity> found = files_.identity_of(c.name);
    EXPECT_EQ(c.reaches.has_value(), found.has_value());
    if (c.reaches && found) {
      EXPECT_EQ(identity(*c.reaches), *found);
    }
  }
  fs::current_path(before);
}

TEST_F(PosixFilesReading, ThreadsReadTheSameFileAtOnce) {
  std::string bytes;
  // 2048 is no multiple of 26: the second half starts at u (2048 % 26 is 20), so a thread given
  // the wrong half would fail the comparison.
  for (int i = 0; i < 4096; ++i) bytes += static_cast<char>('a' + i % 26);
  write("lines.dat", bytes);
  std::string error;
  const auto file = files_.open_for_reading(path("lines.dat"), error);
  ASSERT_TRUE(file) << error;
  std::string halves[2];
  // Each thread fills its own element, and both are joined before the halves are compared, so no
  // lock is needed.
  std::thread first([&] { halves[0] = read_at(*file, 0, 2048); });
  std::thread second([&] { halves[1] = read_at(*file, 2048, 2048); });
  first.join();
  second.join();
  EXPECT_EQ(bytes, halves[0] + halves[1]);
}

TEST_F(PosixFilesReading, StampTellsARewrittenFileApart) {
  write("lines.dat", "one\r\n");
  std::string error;
  const auto file = files_.open_for_reading(path("lines.dat"), error);
  ASSERT_TRUE(file) << error;
  const auto before = file->stamp(error);
  ASSERT_TRUE(before) << error;
  EXPECT_EQ(5u, before->size);
  // An untouched file must give equal stamps, or the difference expected below would prove
  // nothing.
  EXPECT_EQ(before, file->stamp(error));

  // The same size, written again a second later.
  write("lines.dat", "two\r\n");
  // time_t is 32 bits on some processors (armhf).
  const timespec later[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(before->modified_ns / 1'000'000'000 + 1), 0}};
  // The access time is left alone and the modification time moves to the next whole second:
  // 7'300'000'000 ns becomes 8 s. A rewrite within the same second could otherwise leave the stamp
  // equal where times are kept only to the second.
  ASSERT_EQ(0, ::utimensat(AT_FDCWD, path("lines.dat").c_str(), later, 0));
  const auto rewritten = file->stamp(error);
  ASSERT_TRUE(rewritten) << error;
  EXPECT_EQ(5u, rewritten->size);
  EXPECT_NE(before, rewritten);

  write("lines.dat", "three\r\n");
  // The stamp is taken afresh from the open file, so the new length shows without opening it
  // again.
  EXPECT_EQ(7u, file->stamp(error)->size);
}

TEST_F(PosixFilesReading, RefusesWhatIsNoRegularFileWithTheReason) {
  fs::create_directory(dir_ / "folder");
  ASSERT_EQ(0, ::mkfifo(path("fifo").c_str(), 0600));  // no writer: an open that waited would hang here
  write("unreadable", "x");
  fs::permissions(dir_ / "unreadable", fs::perms::none);
  // The link exists but its target does not, so the reason expected is the missing target's.
  fs::create_symlink(dir_ / "lines.dat", dir_ / "dangling");
  const std::pair<Text, std::string> cases[] = {
      {path("missing"), "No such file or directory"}, {path("dangling"), "No such file or directory"},
      {path("folder"), "not a regular file"},         {path("fifo"), "not a regular file"},
      {"/dev/zero", "not a regular file"},            {"/dev/null", "not a regular file"},
      {path("missing/lines.dat"), "No such file or directory"},
  };
  for (const auto& [name, reason] : cases) {
    SCOPED_TRACE(name);
    // A new string for each case, so that a reason left by the one before cannot satisfy the
    // comparison.
    std::string error;
    EXPECT_FALSE(files_.open_for_reading(name, error));
    EXPECT_EQ(reason, error);
  }
  if (::geteuid() != 0) {  // root reads past permissions
    std::string error;
    EXPECT_FALSE(files_.open_for_reading(path("unreadable"), error));
    EXPECT_EQ("Permission denied", error);
  }
}

TEST_F(PosixFilesReading, ALinkToARegularFileIsRead) {
  write("lines.dat", "one\r\n");
  // A relative target is resolved from the link's own directory, not from the current directory of
  // the test.
  fs::create_symlink("lines.dat", dir_ / "link.dat");
  std::string error;
  const auto file = files_.open_for_reading(path("link.dat"), error);
  ASSERT_TRUE(file) << error;
  EXPECT_EQ("one\r\n", read_at(*file, 0, 100));
}

}  // namespace
}  // namespace linepik

namespace linepik {
namespace {

// check_screen only looks: what it accepts create_screen can write, what it
// refuses is refused with a reason, and it leaves the directory as it was.
TEST_F(PosixFilesReading, CheckScreenCreatesNothing) {
  fs::create_directory(dir_ / "shut");
  write("shut/old.ans", "old");
  fs::permissions(dir_ / "shut", fs::perms::owner_read | fs::perms::owner_exec);
  fs::create_directory(dir_ / "sub");
  write("plain", "x");
  fs::create_symlink("sub/new.ans", dir_ / "link.ans");
  const bool root = ::geteuid() == 0;  // root may write anywhere
  const struct {
    const char* name;
    ScreenTarget target;
    const char* reason;  // part of the refusal
  } cases[] = {
      {"new.ans", ScreenTarget::file, ""},
      {"sub/new.ans", ScreenTarget::file, ""},
      {"link.ans", ScreenTarget::file, ""},
      {"missing/new.ans", ScreenTarget::refused, "No such file or directory"},
      {"plain/new.ans", ScreenTarget::refused, "Not a directory"},
      {"sub", ScreenTarget::unfit, "is a directory"},
      {"shut/new.ans", root ? ScreenTarget::file : ScreenTarget::refused, "may not be written: Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const bool accepted = c.target == ScreenTarget::file;
    EXPECT_EQ(c.target, files_.check_screen(path(c.name), error)) << error;
    if (accepted) {
      EXPECT_TRUE(files_.create_screen(path(c.name), error)) << "check and create disagree: " << error;
    } else {
      EXPECT_NE(std::string::npos, error.find(c.reason)) << error;
      EXPECT_FALSE(files_.create_screen(path(c.name), error)) << "check and create disagree";
    }
  }
  EXPECT_FALSE(fs::exists(dir_ / "new.ans")) << "a screen dropped before commit leaves no file";
  std::string error;
  if (!root) {
    // A bare name: the refusal names the current directory in full, not ".".
    const fs::path started = fs::current_path();
    fs::current_path(dir_ / "shut");
    EXPECT_EQ(ScreenTarget::refused, files_.check_screen("new.ans", error));
    fs::current_path(started);
    EXPECT_EQ("directory " + fs::canonical(dir_ / "shut").string() + " may not be written: Permission denied", error);
  }
  fs::permissions(dir_ / "shut/old.ans", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ScreenTarget::file, files_.check_screen(path("shut/old.ans"), error))
      << "a writable file is rewritten in place: " << error;
  fs::permissions(dir_ / "shut", fs::perms::owner_all);
}

// Names a run can open but not keep a screen in: a FIFO no program reads
// and /dev/full fail the run, other devices take the screen in place. What
// check_screen says of each, create_screen and the write bear out.
TEST_F(PosixFilesReading, CheckScreenTellsTheNamesARunCannotKeep) {
  ASSERT_EQ(0, ::mkfifo((dir_ / "fifo").c_str(), 0600));
  // The link's target decides the answer: null.ans is reported as a character device, just like
  // /dev/null itself.
  fs::create_symlink("/dev/null", dir_ / "null.ans");
  const struct {
    Text name;
    ScreenTarget target;
    const char* said;
  } cases[] = {
      {path("fifo"), ScreenTarget::unfit, "is a FIFO: a run fails on it unless a program reads it then"},
      {"/dev/full", ScreenTarget::unfit, "is /dev/full, which takes no byte: a run fails on it"},
      {"/dev/null", ScreenTarget::device, "a character device"},
      {path("null.ans"), ScreenTarget::device, "a character device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_EQ(c.target, files_.check_screen(c.name, error));
    EXPECT_EQ(c.said, error);
    auto screen = files_.create_screen(c.name, error);
    // Opening, writing and committing stop at the first failure, so kept is true only when all
    // three succeed, whichever step a name fails at.
    const bool kept = screen && screen->write("screen\r\n", error) && screen->commit(error);
    EXPECT_EQ(c.target == ScreenTarget::device, kept) << error;
  }
  // Neither name may have been replaced by a regular file: the FIFO is still a FIFO, and the
  // device was written through the link.
  EXPECT_TRUE(fs::is_fifo(dir_ / "fifo"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "null.ans"));
}

// A screen a root run refuses, check_screen refuses in the same words as
// create_screen, and nothing is made or written.
using CheckScreenAsRoot = testing::OwnedTree;

TEST_F(CheckScreenAsRoot, RefusesWhatCreateScreenRefuses) {
  directory("d", 0, 0755);
  directory("kiosk", nobody_, 0755);
  link("kiosk/sub", at("d"), nobody_);  // a directory link on the way
  link("kiosk/leaf.ans", at("d/new.ans"), nobody_);
  link("kiosk/roots.ans", at("d/new.ans"), 0);  // root's, but nobody may have put it there
  directory("links", 0, 0755);
  link("links/two.ans", at("d/new.ans"), 0);
  ASSERT_EQ(0, ::link(at("links/two.ans").c_str(), at("links/again.ans").c_str()));
  // A device of two names in nobody's directory: either may be a name of
  // any device at all.
  ASSERT_EQ(0, ::mknod(at("kiosk/null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)));
  ASSERT_EQ(0, ::link(at("kiosk/null").c_str(), at("kiosk/second").c_str()));
  const std::string fix = ": name the file it should lead to instead, or run the job as a user of its own";
  const std::string nobodys = "a symbolic link of another user (uid " + std::to_string(nobody_) + ") is not followed";
  const struct {
    const char* name;
    std::string refusal;
  } cases[] = {
      {"kiosk/sub/new.ans", nobodys},
      {"kiosk/leaf.ans", nobodys},
      {"kiosk/roots.ans", "a root run follows no symbolic link in a directory of another user (uid " +
                              std::to_string(nobody_) + "), who could have put it there" + fix},
      {"links/two.ans", "a root run follows no symbolic link of 2 links, whose other names another user may have "
                        "made" + fix},
      {"kiosk/second", "it has 2 links in a directory that other users may write, and a root run writes through no "
                       "name there that could be another file's: remove its other names, or run the job as a user "
                       "of its own"},
  };
  PosixFiles files;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string checked, created;
    EXPECT_EQ(ScreenTarget::untrusted, files.check_screen(at(c.name), checked));
    EXPECT_FALSE(files.create_screen(at(c.name), created));
    EXPECT_EQ(c.refusal, checked);
    EXPECT_EQ(c.refusal, created);
  }
  EXPECT_TRUE(fs::is_empty(at("d")));
}

// A regular file of two names there is no refusal: a root run replaces
// it, and check_screen says a run keeps a file there.
TEST_F(CheckScreenAsRoot, AFileOfTwoNamesInAnotherUsersDirectoryIsReplacedNotRefused) {
  directory("kiosk", nobody_, 0755);
  file("kiosk/S.ANS", nobody_, 0644, "old\r\n");
  ASSERT_EQ(0, ::link(at("kiosk/S.ANS").c_str(), at("kiosk/OTHER.ANS").c_str()));
  PosixFiles files;
  std::string error;
  EXPECT_EQ(ScreenTarget::file, files.check_screen(at("kiosk/S.ANS"), error)) << error;
  auto screen = files.create_screen(at("kiosk/S.ANS"), error);
  ASSERT_NE(nullptr, screen) << error;
  ASSERT_TRUE(screen->write("new\r\n", error) && screen->commit(error)) << error;
  EXPECT_EQ("new\r\n", top_.read("kiosk/S.ANS"));
  EXPECT_EQ("old\r\n", top_.read("kiosk/OTHER.ANS"));
}

}  // namespace
}  // namespace linepik
