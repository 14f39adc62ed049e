// Screens under stress, run end to end: overlapping runs, a reader copying
// the screen meanwhile, another writer's lock, FIFOs, links of other users,
// and a run short of memory.
#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "support/program.h"
#include "support/run_as_user.h"

namespace linepik::testing {
namespace {

using namespace std::chrono_literals;

constexpr int data_lines = 200;

// "Line 001" and up to 29 plus signs: screens of many lengths, so that two
// writes mixed in one file show.
std::string data_line(int number) {
  char line[16];
  std::snprintf(line, sizeof line, "Line %03d", number);
  return line + std::string(static_cast<std::size_t>(number % 30), '+');
}

std::string data_file() {
  std::string lines;
  for (int i = 1; i <= data_lines; ++i) lines += data_line(i) + "\r\n";
  return lines;
}

void prepare(const TempDir& dir, const std::string& configuration = usual_config) {
  dir.write("LINEPIK.CFG", configuration);
  dir.write("lines.dat", data_file());
}

// The data line a screen shows, or 0 unless the screen is exactly one
// whole screen of one run.
int shown_line(const std::string& screen, bool ansi) {
  const std::size_t at = screen.find("Line ");
  if (at == std::string::npos || at + 8 > screen.size()) return 0;
  const int number = std::atoi(screen.substr(at + 5, 3).c_str());
  if (number < 1 || number > data_lines) return 0;
  const std::string line = data_line(number);
  // Centred in 78 columns, an exact half rounded to the even number.
  const auto indent = static_cast<std::size_t>(std::nearbyint((78.0 - static_cast<double>(line.size())) / 2));
  const std::string centred = std::string(indent, ' ') + line;
  return screen == (ansi ? ansi_screen(centred) : mono_screen(centred)) ? number : 0;
}

std::vector<std::string> entries(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(directory)) names.push_back(item.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ScreenSafety, OverlappingRunsEachLeaveOneWholeScreen) {
#if LINEPIK_EMULATED
  // Under qemu-user a child forked while 30 threads run can hang before it
  // starts the program (seen: stuck in a futex wait, never exec'd).
  GTEST_SKIP() << "qemu-user can hang a child forked from many running threads";
#endif
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "a screen of two links, written in place under the lock" : "screens replaced by rename");
    TempDir dir;
    prepare(dir);
    std::vector<std::string> expected{"LINEPIK.CFG", "lines.dat", "screen.ans", "screen.txt"};
    if (linked) {
      dir.write("screen.ans", "old\r\n");
      fs::create_hard_link(dir.path / "screen.ans", dir.path / "other.ans");
      expected.insert(expected.begin() + 2, "other.ans");
    }
    for (int round = 0; round < 3; ++round) {
      std::vector<ProgramRun> runs(30);
      std::vector<std::thread> threads;
      threads.reserve(runs.size());
      for (auto& run : runs) threads.emplace_back([&dir, &run] { run = run_linepik(dir.path); });
      for (auto& thread : threads) thread.join();
      for (const auto& run : runs) {
        EXPECT_EQ(0, run.status);
        EXPECT_EQ(plain_banner + both_finished, run.out);
        EXPECT_EQ("", run.err);
      }
      EXPECT_NE(0, shown_line(dir.read("screen.ans"), true)) << dir.read("screen.ans");
      EXPECT_NE(0, shown_line(dir.read("screen.txt"), false)) << dir.read("screen.txt");
      if (linked) {
        EXPECT_EQ(dir.read("screen.ans"), dir.read("other.ans"));
      }
      EXPECT_EQ(expected, entries(dir.path));  // no temporary file left
    }
  }
}

// A reader's copy of a screen, and which file it was: each run puts a new
// file in place, so a copy of another file shows a write in between.
struct Copy {
  std::string bytes;
  ino_t inode = 0;
  timespec modified{};
  bool same_file(const Copy& other) const {
    return inode == other.inode && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec;
  }
};

Copy copy_of(const fs::path& file) {
  Copy copy;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return copy;
  struct stat status {};
  if (::fstat(fd, &status) == 0) {
    copy.inode = status.st_ino;
    copy.modified = status.st_mtim;
  }
  char block[4096];
  for (ssize_t count; (count = ::read(fd, block, sizeof block)) > 0;) {
    copy.bytes.append(block, static_cast<std::size_t>(count));
  }
  ::close(fd);
  return copy;
}

// Each writer runs 25 times, then on until the reader has copied 10
// screens one after another, however the runs and the reader are
// scheduled: the reader copied while the writers wrote, not only before or
// after them. 500 runs each are the most.
TEST(ScreenSafety, AReaderCopyingTheScreenNeverSeesATornOne) {
  TempDir dir;
  prepare(dir);
  ASSERT_EQ(0, run_linepik(dir.path).status);
  std::atomic<int> writers_left{2};
  std::atomic<int> replaced{0};  // copies of another file than the copy before
  auto write_screens = [&] {
    for (int i = 0; i < 25 || (replaced < 10 && i < 500); ++i) run_linepik(dir.path);
    --writers_left;
  };
  std::thread first(write_screens), second(write_screens);
  int copies = 0;
  int torn = 0;
  for (Copy last; writers_left > 0;) {
    const Copy copy = copy_of(dir.path / "screen.ans");
    ++copies;
    if (shown_line(copy.bytes, true) == 0) ++torn;
    if (copies > 1 && !copy.same_file(last)) ++replaced;
    last = copy;
  }
  first.join();
  second.join();
  EXPECT_EQ(0, torn) << "torn copies out of " << copies;
  EXPECT_GE(replaced.load(), 10) << "screens replaced between copies, out of " << copies << " copies";
}

// Changes made to a directory's entries of given names, as inotify reports
// them on the directory: a change to a file through one of those names.
class ChangeWatch {
 public:
  ChangeWatch(const fs::path& directory, std::vector<std::string> names)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), names_(std::move(names)) {
    watching_ = fd_ >= 0 && ::inotify_add_watch(fd_, directory.c_str(), IN_MODIFY) >= 0;
  }
  ~ChangeWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool watching() const { return watching_; }
  // Reads what has come, waiting a little for more when `wait`.
  void take(bool wait) {
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, wait ? 100 : 0) <= 0) return;
    alignas(inotify_event) char events[64 * 1024];
    for (ssize_t size; (size = ::read(fd_, events, sizeof events)) > 0;) {
      for (char* at = events; at < events + size;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if (event->mask & IN_Q_OVERFLOW) ++overflows;
        if (event->len > 0 && std::count(names_.begin(), names_.end(), std::string(event->name)) > 0) ++changes;
        at += sizeof(inotify_event) + event->len;
      }
    }
  }
  int changes = 0;
  int overflows = 0;

 private:
  int fd_;
  std::vector<std::string> names_;
  bool watching_ = false;
};

// A crowd of runs on one screen pair, all at once, round after round,
// while two readers copy the MONO screen: no copy is ever empty or cut,
// and no screen, once in place, is ever written again. A run that looks at
// the name while another renames its new screen over it can see the file
// on its way out, of no link left; taken for a file of several links, the
// name would be opened and emptied in place, and it is by then the other
// run's new screen. A plain screen is only ever written under its
// temporary name, so any change reported under a screen's own name is
// such a write, whether or not a reader happened to copy it. Each reader
// holds the file it copied open until its next copy, so that the file's
// inode number cannot go to another file meanwhile: a copy of the same
// inode with other bytes is one rewritten.
TEST(ScreenSafety, ACrowdOfRunsNeverCutsTheScreenItsReadersCopy) {
#if LINEPIK_EMULATED
  GTEST_SKIP() << "qemu-user can hang a child forked from many running threads";
#endif
  TempDir dir;
  prepare(dir);
  ASSERT_EQ(0, run_linepik(dir.path).status);
  constexpr int crowd = 200;
  constexpr int rounds = 5;
  ChangeWatch watch(dir.path, {"screen.ans", "screen.txt"});
  ASSERT_TRUE(watch.watching()) << std::strerror(errno);
  std::atomic<bool> writing{true};
  struct Reader {
    int copies = 0;
    int cut = 0;
    int rewritten = 0;  // copies of the file copied before, with other bytes
    int replaced = 0;   // copies of another file than the copy before
  } readers[2];
  std::vector<std::thread> reading;
  for (Reader& reader : readers) {
    reading.emplace_back([&dir, &writing, &reader] {
      int held = -1;  // the file of the copy before
      Copy last;
      while (writing) {
        const int fd = ::open((dir.path / "screen.txt").c_str(), O_RDONLY | O_CLOEXEC);
        Copy copy;
        struct stat status {};
        if (fd >= 0 && ::fstat(fd, &status) == 0) copy.inode = status.st_ino;
        char block[4096];
        for (ssize_t count; fd >= 0 && (count = ::read(fd, block, sizeof block)) > 0;) {
          copy.bytes.append(block, static_cast<std::size_t>(count));
        }
        ++reader.copies;
        if (shown_line(copy.bytes, false) == 0) ++reader.cut;
        if (reader.copies > 1 && copy.inode != last.inode) ++reader.replaced;
        if (reader.copies > 1 && copy.inode == last.inode && copy.bytes != last.bytes) ++reader.rewritten;
        last = std::move(copy);
        if (held >= 0) ::close(held);
        held = fd;
      }
      if (held >= 0) ::close(held);
    });
  }
  std::thread watching([&watch, &writing] {
    while (writing) watch.take(true);
  });
  int unfinished = 0;
  std::string unfinished_run;  // the first one's output
  for (int round = 0; round < rounds; ++round) {
    std::vector<ProgramRun> runs(crowd);
    std::vector<std::thread> threads;
    threads.reserve(runs.size());
    for (auto& run : runs) threads.emplace_back([&dir, &run] { run = run_linepik(dir.path); });
    for (auto& thread : threads) thread.join();
    for (const auto& run : runs) {
      if (run.out == plain_banner + both_finished && run.err.empty()) continue;
      if (++unfinished == 1) unfinished_run = run.out + run.err;
    }
  }
  writing = false;
  for (auto& thread : reading) thread.join();
  watching.join();
  watch.take(false);
  EXPECT_EQ(0, unfinished) << "runs that did not write both screens, the first:\n" << unfinished_run;
  EXPECT_EQ(0, watch.changes) << "writes to a plain screen in place";
  EXPECT_EQ(0, watch.overflows) << "inotify lost events: the writes in place may be more";
  for (const Reader& reader : readers) {
    EXPECT_EQ(0, reader.cut) << "copies empty or cut, out of " << reader.copies;
    EXPECT_EQ(0, reader.rewritten) << "copies of a screen rewritten in place, out of " << reader.copies;
    // The reader copied while the runs renamed, not only before or after.
    EXPECT_GE(reader.replaced, 10) << "screens replaced between copies, out of " << reader.copies << " copies";
  }
  EXPECT_NE(0, shown_line(dir.read("screen.txt"), false));
  EXPECT_EQ((std::vector<std::string>{"LINEPIK.CFG", "lines.dat", "screen.ans", "screen.txt"}), entries(dir.path));
}

// A file of two links is written in place, under the lock.
struct HeldLock {
  int fd;
  explicit HeldLock(const fs::path& file) : fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_EQ(0, ::flock(fd, LOCK_EX));
  }
  ~HeldLock() { release(); }
  void release() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

TEST(ScreenSafety, ARunWaitsForAnotherWritersLockThenWrites) {
  TempDir dir;
  prepare(dir);
  dir.write("screen.ans", "old ansi\r\n");
  fs::create_hard_link(dir.path / "screen.ans", dir.path / "other.ans");
  HeldLock lock(dir.path / "screen.ans");
  std::atomic<pid_t> pid{0};
  ProgramRun run;
  std::thread runner([&] { run = run_linepik(dir.path, [] {}, &pid); });
  // With a screen open the run sleeps only while it waits for the lock,
  // which it tries again every few milliseconds.
  EXPECT_TRUE(wait_for_event([&] {
    const pid_t run_pid = pid;
    return run_pid > 0 && holds_open(run_pid, dir.path / "screen.ans") && process_state(run_pid) == 'S';
  })) << "the run never waited with the screen open";
  EXPECT_EQ("old ansi\r\n", dir.read("screen.ans"));  // not emptied before the lock is had
  lock.release();
  runner.join();
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(plain_banner + both_finished, run.out);
  EXPECT_NE(0, shown_line(dir.read("other.ans"), true));
}

TEST(ScreenSafety, ALockHeldPastTheBoundFailsTheScreenAndKeepsIt) {
  TempDir dir;
  prepare(dir);
  dir.write("screen.ans", "old ansi\r\n");
  fs::create_hard_link(dir.path / "screen.ans", dir.path / "other.ans");
  const HeldLock lock(dir.path / "screen.ans");
  const ProgramRun run = run_linepik(dir.path);
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(plain_banner + data_failure, run.out);
  EXPECT_EQ("linepik: cannot create ANSI screen file screen.ans: another writer held its lock for 10 s\n", run.err);
  EXPECT_EQ("old ansi\r\n", dir.read("screen.ans"));
  EXPECT_FALSE(dir.exists("screen.txt"));
}

// A MONO screen of two names, written in place, on a full 32 KiB tmpfs of
// the test's own mount namespace: a screen longer than the page the old
// one holds fails the run, and both names keep the old screen.
TEST(ScreenSafety, AFullDiskFailsTheRunAndKeepsAScreenOfTwoNames) {
  if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0 ||
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    GTEST_SKIP() << "a tmpfs of its own needs root and a mount namespace";
  }
  TempDir dir;
  ASSERT_EQ(0, ::mount("none", dir.path.c_str(), "tmpfs", 0, "size=32k,mode=0755"));
  dir.write("LINEPIK.CFG", config("lines.dat", "", "screen.txt"));
  dir.write("lines.dat", std::string(5000, 'x') + "\r\n");
  dir.write("screen.txt", "old screen\r\n");
  fs::create_hard_link(dir.path / "screen.txt", dir.path / "other.txt");
  dir.write("fill", std::string(std::size_t{64} * 1024, 'f'));
  const ProgramRun run = run_linepik(dir.path);
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("linepik: cannot write MONO screen file screen.txt: No space left on device\n", run.err);
  EXPECT_EQ("old screen\r\n", dir.read("screen.txt"));
  EXPECT_EQ("old screen\r\n", dir.read("other.txt"));
  EXPECT_EQ(0, ::umount(dir.path.c_str()));
}

TEST(ScreenSafety, AFifoWithoutReaderIsRefusedAtOnce) {
  TempDir dir;
  prepare(dir, config("lines.dat", "fifo", "screen.txt"));
  ASSERT_EQ(0, ::mkfifo((dir.path / "fifo").c_str(), 0600));
  const ProgramRun run = run_linepik(dir.path);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(plain_banner + data_failure, run.out);
  EXPECT_EQ("linepik: cannot create ANSI screen file fifo: no program is reading the FIFO\n", run.err);
}

TEST(ScreenSafety, AFifoWhoseReaderTakesNothingFailsAfterTheBound) {
  TempDir dir;
  prepare(dir, config("lines.dat", "fifo", "screen.txt"));
  ASSERT_EQ(0, ::mkfifo((dir.path / "fifo").c_str(), 0600));
  // Reader and writer at once, the pipe filled to the brim.
  const int fd = ::open((dir.path / "fifo").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string block(4096, 'x');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  const ProgramRun run = run_linepik(dir.path);
  ::close(fd);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(plain_banner + data_failure, run.out);
  EXPECT_EQ("linepik: cannot write ANSI screen file fifo: its reader took nothing for 10 s\n", run.err);
}

TEST(ScreenSafety, AFifoReaderGetsTheWholeScreen) {
  TempDir dir;
  prepare(dir, config("lines.dat", "fifo", "screen.txt"));
  dir.write("lines.dat", "A line\r\n");
  ASSERT_EQ(0, ::mkfifo((dir.path / "fifo").c_str(), 0600));
  const int fd = ::open((dir.path / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ProgramRun run;
  std::thread runner([&] { run = run_linepik(dir.path); });
  const std::string expected = ansi_screen(usual_line);
  std::string got;
  for (const auto end = std::chrono::steady_clock::now() + 60s;
       got.size() < expected.size() && std::chrono::steady_clock::now() < end;) {
    pollfd ready{fd, POLLIN, 0};
    ::poll(&ready, 1, 100);
    char bytes[4096];
    const ssize_t count = ::read(fd, bytes, sizeof bytes);
    if (count > 0) got.append(bytes, static_cast<std::size_t>(count));
  }
  runner.join();
  ::close(fd);
  EXPECT_EQ(expected, got);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(plain_banner + both_finished, run.out);
}

// The process's own descriptors as screen names are written as the run
// holds them: the pipe of standard output as the kernel opens it, a
// deleted file held open through the very descriptor, from where it
// stands, nothing before it cut.
TEST(ScreenSafety, TheRunsOwnDescriptorsAreWrittenAsTheyStand) {
  TempDir dir;
  prepare(dir, config("lines.dat", "/dev/stdout", "/dev/stderr"));
  dir.write("lines.dat", "A line\r\n");
  ProgramRun run = run_linepik(dir.path);
  EXPECT_EQ(plain_banner + ansi_screen(usual_line) + lf_lines({ansi_finished_line, mono_finished_line, "", done_line}),
            run.out);
  EXPECT_EQ(mono_screen(usual_line), run.err);

  // Left open to the run, then deleted: its text reads "/... (deleted)".
  const fs::path held = dir.path / "held";
  const int fd = ::open(held.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(0, ::unlink(held.c_str()));
  for (const std::string& name : {"/dev/fd/" + std::to_string(fd), "/proc/self/fd/" + std::to_string(fd)}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(0, ::ftruncate(fd, 0));
    ASSERT_EQ(0, ::lseek(fd, 0, SEEK_SET));
    ASSERT_EQ(1, ::write(fd, "x", 1));
    prepare(dir, config("lines.dat", name, ""));
    dir.write("lines.dat", "A line\r\n");
    run = run_linepik(dir.path);
    EXPECT_EQ(plain_banner + ansi_finished, run.out);
    EXPECT_EQ("", run.err);
    std::string screen(4096, '\0');
    const ssize_t count = ::pread(fd, screen.data(), screen.size(), 0);
    screen.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    EXPECT_EQ("x" + ansi_screen(usual_line), screen);
    EXPECT_EQ((std::vector<std::string>{"LINEPIK.CFG", "lines.dat"}), entries(dir.path));
  }
  ::close(fd);
}

// A job's output to a log (`linepik >>linepik.log`) and a screen named as
// its standard output: the screen joins the log as the run's other output
// does, in order, and what the log held stays.
TEST(ScreenSafety, AScreenOnTheRunsOwnLogIsWrittenToItAsAStream) {
  const struct {
    const char* name;
    bool append;  // >>linepik.log, else >linepik.log
  } cases[] = {
      {"/dev/stdout", true},
      {"/dev/fd/1", true},
      {"/proc/self/fd/1", true},
      {"/dev/stdout", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.append ? " >>linepik.log" : " >linepik.log"));
    TempDir dir;
    prepare(dir, config("lines.dat", c.name, ""));
    dir.write("lines.dat", "A line\r\n");
    const std::string earlier = "the log of earlier runs\n";
    dir.write("linepik.log", earlier);
    const std::string log = (dir.path / "linepik.log").string();
    const int flags = O_WRONLY | (c.append ? O_APPEND : O_TRUNC);
    const ProgramRun run = run_linepik(dir.path, [&log, flags] {
      const int fd = ::open(log.c_str(), flags);
      if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) ::_exit(125);
      ::close(fd);
    });
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("", run.out);
    EXPECT_EQ("", run.err);
    const std::string expected =
        std::string(c.append ? earlier : "").append(plain_banner).append(ansi_screen(usual_line)).append(ansi_finished);
    EXPECT_EQ(expected, dir.read("linepik.log"));
  }
}

// Another program holding a read lease on the screen does not stop the
// run: the old file is looked at, not opened for writing, and replaced.
TEST(ScreenSafety, AReadLeaseOnTheOldScreenDoesNotStopTheRun) {
  TempDir dir;
  prepare(dir);
  dir.write("screen.ans", "old ansi\r\n");
  const int fd = ::open((dir.path / "screen.ans").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // A broken lease would send SIGIO, whose default ends this process.
  const auto old_action = ::signal(SIGIO, SIG_IGN);
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) != 0) {
    ::close(fd);
    ::signal(SIGIO, old_action);
    GTEST_SKIP() << "no lease: " << std::strerror(errno);
  }
  const ProgramRun run = run_linepik(dir.path);
  EXPECT_EQ(F_RDLCK, ::fcntl(fd, F_GETLEASE)) << "the lease was broken";
  ::close(fd);
  ::signal(SIGIO, old_action);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(plain_banner + both_finished, run.out);
  EXPECT_EQ("", run.err);
  EXPECT_NE(0, shown_line(dir.read("screen.ans"), true));
}

// Root can give files to other users, and the run can be another user.
class AsRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to own files as other users";
  }
};

constexpr uid_t user = 12345;
constexpr uid_t other_user = 23456;

// A link is followed only in a directory where only root and the running
// user could have put it, whoever owns it; for a root run, root's, in a
// directory where nobody else could have put it.
TEST_F(AsRoot, ALinkIsFollowedOnlyWhereNoOtherUserCouldHavePutIt) {
  const std::string users_link = "a symbolic link of another user (uid " + std::to_string(user) + ") is not followed";
  const std::string shared_directory =
      "a root run follows no symbolic link in a directory that group or others may write, sticky or not, where "
      "another user could have put it: name the file it should lead to instead, or run the job as a user of its own";
  const std::string users_shared_directory =
      "a run follows no symbolic link in a directory that group or others may write, sticky or not, where another "
      "user could have put it: name the file it should lead to instead, or keep the link in a directory only this "
      "user may write";
  struct Case {
    const char* what;
    uid_t runner;
    uid_t link_owner;
    mode_t directory_mode;  // of root's directory that holds the link
    std::string refusal;    // empty where the link is followed
  } const cases[] = {
      {"root, its own link in root's own directory", 0, 0, 0755, ""},
      {"root, its own link in a sticky directory", 0, 0, 01777, shared_directory},
      {"root, a user's link", 0, user, 01777, users_link},
      {"root, a user's link in root's own directory", 0, user, 0755, users_link},
      {"a user, its own link", user, user, 01777, users_shared_directory},
      {"a user, root's link", user, 0, 01777, users_shared_directory},
      {"a user, another user's link", user, other_user, 01777, users_shared_directory},
      {"a user, its own link in root's own directory", user, user, 0755, ""},
      // Another member of the group could have renamed it there.
      {"a user, its own link in a directory of root's group", user, user, 0775, users_shared_directory},
      {"a user, another user's link in root's own directory", user, other_user, 0755, ""},
      {"a user, another user's link in a directory of root's group", user, other_user, 0775, users_shared_directory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    prepare(dir, config("lines.dat", "link.ans", ""));
    dir.write("lines.dat", "A line\r\n");
    dir.write("target.ans", "old target\r\n");
    ::chmod(dir.path.c_str(), c.directory_mode);  // 01777 like /tmp: anyone may add names
    ::chmod((dir.path / "target.ans").c_str(), 0666);
    fs::create_symlink("target.ans", dir.path / "link.ans");
    ASSERT_EQ(0, ::lchown((dir.path / "link.ans").c_str(), c.link_owner, c.link_owner));
    const ProgramRun run = c.runner == 0 ? run_linepik(dir.path) : run_linepik_as(dir.path, c.runner, c.runner);
    // The checker, as the same user, says what the run does.
    const ProgramRun check =
        c.runner == 0 ? run_linepik_check(dir.path, {}) : run_linepik_check_as(dir.path, c.runner, c.runner);
    ASSERT_NE(125, check.status) << "the checker could not be started as the user";
    const std::string refused = "value 3 (ANSI screen file) link.ans cannot be written: " + c.refusal + "; a run fails there";
    EXPECT_EQ(!c.refusal.empty(), check.err.find(refused) != std::string::npos) << check.err;
    EXPECT_EQ(c.refusal.empty(), check.err.find("link.ans cannot be written") == std::string::npos) << check.err;
    EXPECT_EQ(c.refusal.empty() ? 0 : 1, run.status);
    if (c.refusal.empty()) {
      EXPECT_EQ(plain_banner + ansi_finished, run.out);
      EXPECT_EQ(ansi_screen(usual_line), dir.read("target.ans"));
    } else {
      EXPECT_EQ(plain_banner + data_failure, run.out);
      EXPECT_EQ("linepik: cannot create ANSI screen file link.ans: " + c.refusal + "\n", run.err);
      EXPECT_EQ("old target\r\n", dir.read("target.ans"));
    }
    EXPECT_TRUE(fs::is_symlink(dir.path / "link.ans"));
  }
}

TEST_F(AsRoot, AReplacedScreenKeepsItsOwnerGroupAndPermissions) {
  TempDir dir;
  prepare(dir);
  dir.write("screen.ans", "old ansi\r\n");
  const fs::path screen = dir.path / "screen.ans";
  ASSERT_EQ(0, ::chown(screen.c_str(), user, other_user));
  ASSERT_EQ(0, ::chmod(screen.c_str(), 0640));
  const ProgramRun run = run_linepik(dir.path, [] { ::umask(027); });
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(plain_banner + both_finished, run.out);
  struct stat replaced {};
  ASSERT_EQ(0, ::stat(screen.c_str(), &replaced));
  EXPECT_NE(0, shown_line(dir.read("screen.ans"), true));
  EXPECT_EQ(user, replaced.st_uid);
  EXPECT_EQ(other_user, replaced.st_gid);
  EXPECT_EQ(0640u, replaced.st_mode & 07777);
  // A new screen: 0666 less the umask, the running user's.
  struct stat made {};
  ASSERT_EQ(0, ::stat((dir.path / "screen.txt").c_str(), &made));
  EXPECT_EQ(0640u, made.st_mode & 07777);
  EXPECT_EQ(0u, made.st_uid);
}

// A directory the user may not write: a screen file there that the user
// may write is still rewritten, in place.
TEST_F(AsRoot, AScreenInADirectoryTheUserMayNotWriteIsWrittenInPlace) {
  TempDir dir;
  prepare(dir);
  dir.write("screen.ans", "old ansi\r\n");
  dir.write("screen.txt", "old mono\r\n");
  for (const char* name : {"screen.ans", "screen.txt"}) {
    ASSERT_EQ(0, ::chown((dir.path / name).c_str(), user, user));
  }
  ::chmod(dir.path.c_str(), 0755);
  const ProgramRun run = run_linepik_as(dir.path, user, user);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(plain_banner + both_finished, run.out);
  EXPECT_EQ("", run.err);
  EXPECT_NE(0, shown_line(dir.read("screen.ans"), true));
  EXPECT_NE(0, shown_line(dir.read("screen.txt"), false));
}

// A screen the user may not write is not replaced, though the directory
// would allow the rename: the old file is looked at, not opened, so its
// permission is asked for.
TEST_F(AsRoot, AScreenTheUserMayNotWriteIsRefusedInADirectoryItMayWrite) {
  TempDir dir;
  prepare(dir);
  dir.write("screen.ans", "old ansi\r\n");
  ASSERT_EQ(0, ::chmod((dir.path / "screen.ans").c_str(), 0444));
  ASSERT_EQ(0, ::chmod(dir.path.c_str(), 0777));
  const ProgramRun run = run_linepik_as(dir.path, user, user);
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(plain_banner + data_failure, run.out);
  EXPECT_EQ("linepik: cannot create ANSI screen file screen.ans: Permission denied\n", run.err);
  EXPECT_EQ("old ansi\r\n", dir.read("screen.ans"));
}

// A directory the user may write and enter but not read cannot be opened
// to be synced: the screens are in place, and the run says that they may
// not be on the disk yet.
TEST_F(AsRoot, ScreensInADirectoryTheUserMayNotReadAreInPlaceButUnsynced) {
  if (LINEPIK_PORTABLE_CALLS) {
    GTEST_SKIP() << "the portable calls have no O_PATH: a directory the user may not read is not opened at all";
  }
  TempDir dir;
  prepare(dir);
  ASSERT_EQ(0, ::chown(dir.path.c_str(), user, user));
  ASSERT_EQ(0, ::chmod(dir.path.c_str(), 0300));
  const ProgramRun run = run_linepik_as(dir.path, user, user);
  ::chmod(dir.path.c_str(), 0700);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(plain_banner + both_finished, run.out);
  EXPECT_EQ(
      "linepik: warning: ANSI screen file screen.ans is in place, but its directory could not be synced: "
      "Permission denied\n"
      "linepik: warning: MONO screen file screen.txt is in place, but its directory could not be synced: "
      "Permission denied\n",
      run.err);
  EXPECT_NE(0, shown_line(dir.read("screen.ans"), true));
  EXPECT_NE(0, shown_line(dir.read("screen.txt"), false));
}

// Where no rename over the file is allowed (a sticky directory, the file
// and the directory of other users) a file the user may write is still
// rewritten, in place.
TEST_F(AsRoot, AnotherUsersScreenInAStickyDirectoryIsWrittenInPlace) {
  TempDir dir;
  prepare(dir);
  dir.write("screen.ans", "old ansi\r\n");
  dir.write("screen.txt", "old mono\r\n");
  for (const char* name : {"screen.ans", "screen.txt"}) ::chmod((dir.path / name).c_str(), 0666);
  ::chmod(dir.path.c_str(), 01777);
  const ProgramRun run = run_linepik_as(dir.path, user, user);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(plain_banner + both_finished, run.out);
  EXPECT_EQ("", run.err);
  EXPECT_NE(0, shown_line(dir.read("screen.ans"), true));
  struct stat kept {};
  ASSERT_EQ(0, ::stat((dir.path / "screen.ans").c_str(), &kept));
  EXPECT_EQ(0u, kept.st_uid);  // the same file, still root's
}

// A file's attributes (chattr) set for the test's span and cleared after,
// so that its folder can be removed; false where the file system or the
// user cannot set them.
class Attributes {
 public:
  Attributes(const fs::path& file, int flags) : file_(file) { set_ = change(flags); }
  ~Attributes() {
    if (set_) change(0);
  }
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
  bool set() const { return set_; }

 private:
  bool change(int flags) const {
    const int fd = ::open(file_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int now = 0;
    bool changed = ::ioctl(fd, FS_IOC_GETFLAGS, &now) == 0;
    now = (now & ~(FS_APPEND_FL | FS_IMMUTABLE_FL)) | flags;
    changed = changed && ::ioctl(fd, FS_IOC_SETFLAGS, &now) == 0;
    ::close(fd);
    return changed;
  }

  fs::path file_;
  bool set_ = false;
};

// What the file system lets no one change: an append-only screen is
// refused by the run and the checker alike, with the same cause; in an
// append-only folder an old screen is written in place, as the checker
// warns, and a new one is refused, where a run could not remove its
// temporary. No run leaves a file behind.
TEST_F(AsRoot, AppendOnlyScreensAndFoldersAreJudgedAsTheRunMeetsThem) {
  if (LINEPIK_PORTABLE_CALLS) GTEST_SKIP() << "the portable calls read no file attributes";
  const std::string screen_refused =
      "it is append-only (chattr +a), which a run can neither replace nor rewrite: chattr -a it, or name another "
      "file for the screen";
  const std::string folder_in_place =
      "is written in place: its directory is append-only (chattr +a), where no file can be replaced; a write that "
      "fails can leave the new screen's start on the old one's rest";
  const std::string folder_refused =
      "its directory is append-only (chattr +a), where a run can make no file, nor remove a temporary it made: "
      "chattr -a the directory, or name a screen in another";
  const struct {
    const char* what;
    bool folder;        // the folder is append-only, else screen.ans
    bool mono_present;  // screen.txt is there before the run
    int status;
    std::string run_err;
    std::string check_finding;  // a line of the checker's standard error
  } cases[] = {
      {"an append-only screen", false, true, 1, "linepik: cannot create ANSI screen file screen.ans: " + screen_refused + "\n",
       "value 3 (ANSI screen file) screen.ans cannot be written: " + screen_refused + "; a run fails there"},
      {"an append-only folder, both screens there", true, true, 0,
       "linepik: warning: ANSI screen file screen.ans " + folder_in_place + "\nlinepik: warning: MONO screen file "
       "screen.txt " + folder_in_place + "\n",
       "warning: value 3 (ANSI screen file) screen.ans " + folder_in_place},
      {"an append-only folder, a new screen", true, false, 1,
       "linepik: cannot create MONO screen file screen.txt: " + folder_refused +
           "\nlinepik: warning: ANSI screen file screen.ans " + folder_in_place + "\n",
       "value 4 (MONO screen file) screen.txt cannot be written: " + folder_refused + "; a run fails there"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    prepare(dir);
    dir.write("screen.ans", "old ansi\r\n");
    if (c.mono_present) dir.write("screen.txt", "old mono\r\n");
    const std::vector<std::string> before = entries(dir.path);
    const Attributes append(c.folder ? dir.path : dir.path / "screen.ans", FS_APPEND_FL);
    if (!append.set()) GTEST_SKIP() << "no append-only attribute here: " << std::strerror(errno);
    const ProgramRun check = run_linepik_check(dir.path, {});
    EXPECT_NE(std::string::npos, check.err.find(c.check_finding)) << check.err;
    EXPECT_EQ(c.status, check.status) << check.err;
    const ProgramRun run = run_linepik(dir.path);
    EXPECT_EQ(c.status, run.status);
    EXPECT_EQ(c.run_err, run.err);
    EXPECT_EQ(before, entries(dir.path));
    if (!c.folder) {
      EXPECT_EQ("old ansi\r\n", dir.read("screen.ans"));
    } else {
      EXPECT_NE(0, shown_line(dir.read("screen.ans"), true));
    }
  }
}

// Any limit at which the program starts at all ends in a report of the
// stage in force and its exit status: never an abort. Below about 2.7 MB
// the dynamic loader itself cannot map the C library; a static program
// starts in less, and below about 1.5 MB its C library's start code fails
// before main, on SIGSEGV or with status 127.
TEST(LowMemory, EveryRunThatStartsEndsWithItsMessage) {
#if LINEPIK_SANITIZED || LINEPIK_EMULATED
  GTEST_SKIP() << "a sanitizer build or an emulator needs far more address space";
#endif
  const std::string banner_prefix = plain_banner;
  const std::vector<std::string> endings{"", config_failure, data_failure, ansi_finished + data_failure,
                                         both_finished};
  int failures_reported = 0;
  for (rlim_t kib = LINEPIK_STATIC_PROGRAM ? 1000 : 2400; kib <= 4000; kib += 25) {
    SCOPED_TRACE(std::to_string(kib) + " KiB");
    TempDir dir;
    prepare(dir);
    // Longer than a read block, so that the count needs its whole block.
    std::string lines = data_file();
    while (lines.size() < (256 << 10)) lines += "More of the data file\r\n";
    dir.write("lines.dat", lines);
    const rlim_t bytes = kib * 1024;
    const ProgramRun run = run_linepik(dir.path, [bytes] {
      const rlimit limit{bytes, bytes};
      ::setrlimit(RLIMIT_AS, &limit);
    });
    // The dynamic loader's own failures end with status 127 before main.
    if (run.status == 127 && run.out.empty()) continue;
    if (LINEPIK_STATIC_PROGRAM && run.signal == SIGSEGV && run.out.empty() && run.err.empty()) continue;
    EXPECT_EQ(0, run.signal);
    // 0 only after a run that finished; a failure anywhere, a start with
    // too little memory for a run among them, ends with 1.
    EXPECT_EQ(run.out.ends_with(both_finished) ? 0 : 1, run.status) << run.err;
    const bool banner_cut = run.out.size() < banner_prefix.size() && banner_prefix.starts_with(run.out);
    const bool ending_known = run.out.starts_with(banner_prefix) &&
                              std::count(endings.begin(), endings.end(), run.out.substr(banner_prefix.size())) == 1;
    EXPECT_TRUE(banner_cut || ending_known) << run.out;
    if (ending_known && !run.out.ends_with(both_finished)) ++failures_reported;
  }
  EXPECT_GT(failures_reported, 0) << "no limit made a run fail: the range no longer fits the program";
}

}  // namespace
}  // namespace linepik::testing
