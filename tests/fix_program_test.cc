// linepik-check --fix run whole on the real file system: the bytes it
// leaves (tests/support/fix_program_cases.h, which the Windows program
// runs too), and what the replaced file keeps of the old one.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include "support/fix_program_cases.h"
#include "support/program.h"

namespace linepik::testing {
namespace {

std::map<std::string, std::string> contents(const TempDir& dir) {
  std::map<std::string, std::string> all;
  for (const auto& entry : fs::directory_iterator(dir.path)) {
    all[entry.path().filename().string()] = dir.read(entry.path().filename().string());
  }
  return all;
}

TEST(FixProgram, EveryCaseLeavesItsBytes) {
  for (const FixProgramCase& c : fix_program_cases()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const auto& [name, bytes] : c.before) dir.write(name, bytes);
    const ProgramRun run = run_linepik_check(dir.path, c.arguments);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(c.status, run.status) << run.err;
    EXPECT_EQ(c.after, contents(dir)) << run.err;
  }
}

struct stat status_of(const fs::path& name) {
  struct stat status {};
  EXPECT_EQ(0, ::stat(name.c_str(), &status)) << name;
  return status;
}

// The converted file keeps the old one's mode; the original is kept as it
// was, the same file with its own time; a file already right is not
// touched at all, not even its time.
TEST(FixProgram, TheReplacedFileKeepsItsModeAndTheOriginalItsTime) {
  TempDir dir;
  dir.write("LINEPIK.CFG", crlf_lines({"T", "LINES.DAT", "S.ANS", "", "", "R", "red", "red"}));
  dir.write("LINES.DAT", "Caf\xc3\xa9\n");
  fs::permissions(dir.path / "LINES.DAT", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const timespec old_times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
  for (const char* name : {"LINEPIK.CFG", "LINES.DAT"}) {
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, (dir.path / name).c_str(), old_times, 0));
  }
  const struct stat data = status_of(dir.path / "LINES.DAT");
  const struct stat config = status_of(dir.path / "LINEPIK.CFG");
  const ProgramRun run = run_linepik_check(dir.path, {"--fix"});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ("Caf\x82\r\n", dir.read("LINES.DAT"));
  const struct stat fixed = status_of(dir.path / "LINES.DAT");
  const struct stat kept = status_of(dir.path / "LINES.DAT.orig");
  EXPECT_EQ(data.st_mode, fixed.st_mode);
  EXPECT_EQ(data.st_uid, fixed.st_uid);
  EXPECT_NE(data.st_ino, fixed.st_ino) << "written beside and renamed over";
  EXPECT_EQ(data.st_ino, kept.st_ino);
  EXPECT_EQ(1'000'000'000, kept.st_mtim.tv_sec);
  EXPECT_EQ(1u, kept.st_nlink);
  const struct stat config_after = status_of(dir.path / "LINEPIK.CFG");
  EXPECT_EQ(config.st_ino, config_after.st_ino);
  EXPECT_EQ(1'000'000'000, config_after.st_mtim.tv_sec);
  EXPECT_FALSE(dir.exists("LINEPIK.CFG.orig"));
  EXPECT_NE(run.err.find("LINES.DAT: written; the original is kept as LINES.DAT.orig\n"), std::string::npos)
      << run.err;
}

// On a full 32 KiB tmpfs of the test's own mount namespace: the converted
// file cannot be written beside the old one, and the old one stays as it
// was, under its name, with no kept original left behind.
TEST(FixProgram, AFullDiskLeavesTheOriginal) {
  if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0 ||
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    GTEST_SKIP() << "a tmpfs of its own needs root and a mount namespace";
  }
  TempDir dir;
  ASSERT_EQ(0, ::mount("none", dir.path.c_str(), "tmpfs", 0, "size=32k,mode=0755"));
  dir.write("LINEPIK.CFG", crlf_lines({"T", "LINES.DAT", "S.ANS", "", "", "R", "red", "red"}));
  std::string data;
  for (int k = 0; k < 1000; ++k) data += "Caf\xc3\xa9\n";
  dir.write("LINES.DAT", data);
  dir.write("fill", std::string(std::size_t{64} * 1024, 'f'));
  const ProgramRun run = run_linepik_check(dir.path, {"--fix"});
  EXPECT_EQ(1, run.status) << run.err;
  EXPECT_NE(run.err.find("LINES.DAT: error: its new content could not be written: No space left on device: the file "
                         "is left as it was\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(data, dir.read("LINES.DAT"));
  EXPECT_FALSE(dir.exists("LINES.DAT.orig"));
  EXPECT_EQ(0, ::umount(dir.path.c_str()));
}

}  // namespace
}  // namespace linepik::testing
