#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <thread>

#include "windows/windows_files.h"

namespace linepik {
namespace {

namespace fs = std::filesystem;

// A fresh current directory under the system's temporary folder, so that
// the relative names of the program are tried as they are in a run.
class WindowsFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    before_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("linepik-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(before_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  static void write(const fs::path& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string read(const fs::path& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Every name in the directory: no temporary may be left behind.
  std::vector<std::string> names() const {
    std::vector<std::string> all;
    for (const auto& entry : fs::directory_iterator(dir_)) all.push_back(entry.path().filename().string());
    std::sort(all.begin(), all.end());
    return all;
  }

  WindowsFiles files;
  std::string error;

 private:
  fs::path before_;
  fs::path dir_;
};

TEST_F(WindowsFilesTest, ReadsAtAnyOffsetToTheEnd) {
  write("lines.dat", "0123456789");
  const auto file = files.open_for_reading("lines.dat", error);
  ASSERT_NE(nullptr, file) << error;
  char bytes[8];
  EXPECT_EQ(4u, file->read_at(3, bytes, 4, error));
  EXPECT_EQ("3456", std::string(bytes, 4));
  EXPECT_EQ(2u, file->read_at(8, bytes, 8, error));
  EXPECT_EQ("89", std::string(bytes, 2));
  EXPECT_EQ(0u, file->read_at(10, bytes, 8, error));
  EXPECT_EQ(0u, file->read_at(1'000'000, bytes, 8, error));
}

TEST_F(WindowsFilesTest, ReadsFromSeveralThreadsAtOnce) {
  std::string bytes;
  for (int i = 0; i < 1 << 16; ++i) bytes += static_cast<char>(i * 7 + i / 256);
  write("lines.dat", bytes);
  const auto file = files.open_for_reading("lines.dat", error);
  ASSERT_NE(nullptr, file) << error;
  std::vector<std::string> pieces(8);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < pieces.size(); ++t) {
    threads.emplace_back([&, t] {
      std::string own_error;
      for (std::size_t at = t * 8192; at < (t + 1) * 8192; at += 512) {
        char block[512];
        const auto count = file->read_at(at, block, sizeof block, own_error);
        if (count) pieces[t].append(block, *count);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  std::string joined;
  for (const auto& piece : pieces) joined += piece;
  EXPECT_EQ(bytes, joined);
}

TEST_F(WindowsFilesTest, StampTellsARewrittenFileApart) {
  write("lines.dat", "A line\r\n");
  const auto file = files.open_for_reading("lines.dat", error);
  ASSERT_NE(nullptr, file) << error;
  const auto first = file->stamp(error);
  ASSERT_TRUE(first) << error;
  EXPECT_EQ(8u, first->size);
  EXPECT_EQ(first, file->stamp(error));
  write("lines.dat", "A longer line\r\n");
  const auto second = file->stamp(error);
  ASSERT_TRUE(second) << error;
  EXPECT_EQ(15u, second->size);
}

TEST_F(WindowsFilesTest, ReadsOnlyFilesOnTheDisk) {
  fs::create_directory("folder");
  const struct {
    const char* name;
    const char* reason;  // part of the error
  } refused[] = {
      {"missing.dat", ""}, {"folder", ""}, {"NUL", "not a regular file"}, {"missing\\lines.dat", ""}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    error.clear();
    EXPECT_EQ(nullptr, files.open_for_reading(c.name, error));
    EXPECT_FALSE(error.empty());
    EXPECT_NE(std::string::npos, error.find(c.reason)) << error;
  }
}

TEST_F(WindowsFilesTest, NamesAreCodePage437) {
  EXPECT_EQ(L"\u00e9t\u0398.dat", wide_name("\x82t\xE9.dat"));
  EXPECT_EQ(L"\u2554\u00a0x", wide_name("\xC9\xFFx"));
  EXPECT_EQ(L"cut", wide_name(std::string("cut\0rest", 8)));
  write(L"\u00e9t\u0398.dat", "from a CP437 name");
  const auto file = files.open_for_reading("\x82t\xE9.dat", error);
  ASSERT_NE(nullptr, file) << error;
  char bytes[32];
  EXPECT_EQ(17u, file->read_at(0, bytes, sizeof bytes, error));
}

TEST_F(WindowsFilesTest, ScreenReplacesTheOldOneOnlyWhenCommitted) {
  write("screen.txt", std::string(5000, 'o'));
  auto screen = files.create_screen("screen.txt", error);
  ASSERT_NE(nullptr, screen) << error;
  ASSERT_TRUE(screen->write("new screen\r\n", error)) << error;
  EXPECT_EQ(std::string(5000, 'o'), read("screen.txt"));
  ASSERT_TRUE(screen->commit(error)) << error;
  EXPECT_EQ("new screen\r\n", read("screen.txt"));
  EXPECT_EQ(std::vector<std::string>{"screen.txt"}, names());
}

TEST_F(WindowsFilesTest, DroppedScreenLeavesTheOldOneAndNoTemporary) {
  write("screen.txt", "old");
  {
    auto screen = files.create_screen("screen.txt", error);
    ASSERT_NE(nullptr, screen) << error;
    ASSERT_TRUE(screen->write("half a scr", error)) << error;
  }
  EXPECT_EQ("old", read("screen.txt"));
  EXPECT_EQ(std::vector<std::string>{"screen.txt"}, names());
  {
    auto screen = files.create_screen("new.txt", error);
    ASSERT_NE(nullptr, screen) << error;
  }
  EXPECT_EQ(std::vector<std::string>{"screen.txt"}, names());
}

// The system's calls, with word of the first move refused.
class WatchedFileApi final : public FileApi {
 public:
  std::uint32_t move_replacing(const std::wstring& from, const std::wstring& to) override {
    const std::uint32_t code = real_.move_replacing(from, to);
    if (code != 0 && !told_) {
      told_ = true;
      refused_.set_value();
    }
    return code;
  }
  bool deletion_allowed(const std::wstring& name) override { return real_.deletion_allowed(name); }
  void sleep(std::uint32_t milliseconds) override { real_.sleep(milliseconds); }
  std::uint64_t milliseconds_now() override { return real_.milliseconds_now(); }
  std::future<void> refused() { return refused_.get_future(); }

 private:
  Win32FileApi real_;
  std::promise<void> refused_;
  bool told_ = false;
};

// A display holds the old screen open, sharing reads and writes but not
// deletion, as the C library opens it: the move is refused until it lets
// go, and the screen then takes the old one's place.
TEST_F(WindowsFilesTest, ScreenWaitsForAProgramHoldingTheOldOne) {
  write("screen.txt", "old");
  HANDLE reader = ::CreateFileW(L"screen.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, reader);
  WatchedFileApi api;
  std::future<void> refused = api.refused();
  WindowsFiles watched(api);
  auto screen = watched.create_screen("screen.txt", error);
  ASSERT_NE(nullptr, screen) << error;
  ASSERT_TRUE(screen->write("new screen\r\n", error)) << error;
  bool committed = false;
  std::thread committing([&] { committed = screen->commit(error); });
  // Only a hang guard: the first refusal comes at once.
  const bool was_refused = refused.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  ::CloseHandle(reader);
  committing.join();
  ASSERT_TRUE(was_refused);
  EXPECT_TRUE(committed) << error;
  screen.reset();
  EXPECT_EQ("new screen\r\n", read("screen.txt"));
  EXPECT_EQ(std::vector<std::string>{"screen.txt"}, names());
}

// Moves answered in turn, a clock that moves only while the caller sleeps.
class FakeFileApi final : public FileApi {
 public:
  FakeFileApi(std::function<std::uint32_t(int)> answer, bool deletion_allowed)
      : answer_(std::move(answer)), deletion_allowed_(deletion_allowed) {}
  std::uint32_t move_replacing(const std::wstring& from, const std::wstring& to) override {
    EXPECT_EQ(L"screen.~1.tmp", from);
    EXPECT_EQ(L"screen.txt", to);
    tried_at.push_back(now_);
    return answer_(static_cast<int>(tried_at.size()) - 1);
  }
  bool deletion_allowed(const std::wstring&) override { return deletion_allowed_; }
  void sleep(std::uint32_t milliseconds) override {
    pauses.push_back(milliseconds);
    now_ += milliseconds;
  }
  std::uint64_t milliseconds_now() override { return now_; }

  std::vector<std::uint64_t> tried_at;  // ms after the start, one a move
  std::vector<std::uint32_t> pauses;

 private:
  std::function<std::uint32_t(int)> answer_;
  bool deletion_allowed_;
  std::uint64_t now_ = 5'000'000;
};

TEST(PutInPlace, WaitsOutAHolderWithinTheBoundOnly) {
  const auto held_until = [](int moves) {
    return [moves](int move) -> std::uint32_t { return move < moves ? ERROR_ACCESS_DENIED : 0; };
  };
  const auto always = [](std::uint32_t code) { return [code](int) { return code; }; };
  const std::uint32_t each_refusal[] = {ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION, ERROR_ACCESS_DENIED};
  const struct {
    const char* what;
    std::function<std::uint32_t(int)> answer;
    bool deletion_allowed;
    bool moved;
    std::string cause;   // part of it
    bool waited_bound;   // the last move tried once the bound had passed
  } cases[] = {
      {"free at once", held_until(0), true, true, "", false},
      {"held for three tries", held_until(3), true, true, "", false},
      {"each refusal of a held file",
       [&](int move) { return move < 3 ? each_refusal[move] : std::uint32_t{0}; }, true, true, "", false},
      {"held past the bound", always(ERROR_ACCESS_DENIED), true, false, "another program held it open for 10 s",
       true},
      {"shared past the bound", always(ERROR_SHARING_VIOLATION), false, false,
       "another program held it open for 10 s", true},
      {"its rights forbid replacing it", always(ERROR_ACCESS_DENIED), false, false, "denied", true},
      {"no such folder", always(ERROR_PATH_NOT_FOUND), true, false, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFileApi api(c.answer, c.deletion_allowed);
    std::string error;
    EXPECT_EQ(c.moved, put_in_place(api, L"screen.~1.tmp", L"screen.txt", error));
    ASSERT_FALSE(api.tried_at.empty());
    EXPECT_EQ(c.moved, error.empty()) << error;
    EXPECT_NE(std::string::npos, error.find(c.cause)) << error;
    // A pause is short, so that a holder letting go is seen at once, and
    // no pause reaches past the bound.
    for (const std::uint32_t pause : api.pauses) EXPECT_LE(pause, 50u);
    EXPECT_EQ(api.tried_at.size() - 1, api.pauses.size());
    const std::uint64_t waited = api.tried_at.back() - api.tried_at.front();
    EXPECT_LE(waited, 10'000u);
    EXPECT_EQ(c.waited_bound, waited == 10'000u);
    // Tried again and again over the whole wait, the first time at once.
    if (c.waited_bound) {
      EXPECT_LE(api.pauses.front(), 2u);
      EXPECT_GT(api.tried_at.size(), 100u);
    }
  }
}

TEST_F(WindowsFilesTest, ScreenOnADeviceIsWrittenInPlace) {
  auto screen = files.create_screen("NUL", error);
  ASSERT_NE(nullptr, screen) << error;
  EXPECT_TRUE(screen->write("to nowhere\r\n", error)) << error;
  EXPECT_TRUE(screen->commit(error)) << error;
  EXPECT_TRUE(names().empty());
}

// Refused before anything is written, so no run waits on what no wait
// mends: a read-only file is refused for its attribute, which the system
// would refuse to replace.
TEST_F(WindowsFilesTest, ScreenNamesTheSystemRefusesAreRefusedAtOnce) {
  fs::create_directory("screens");
  write("read-only.txt", "old");
  ASSERT_TRUE(::SetFileAttributesW(L"read-only.txt", FILE_ATTRIBUTE_READONLY));
  for (const char* name : {"missing\\screen.txt", "missing/screen.txt", "screens", "read-only.txt"}) {
    SCOPED_TRACE(name);
    error.clear();
    EXPECT_EQ(nullptr, files.create_screen(name, error));
    EXPECT_FALSE(error.empty());
  }
  ::SetFileAttributesW(L"read-only.txt", FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ("old", read("read-only.txt"));
  EXPECT_EQ((std::vector<std::string>{"read-only.txt", "screens"}), names());
  EXPECT_TRUE(fs::is_empty("screens"));
}

// check_screen looks only: it agrees with create_screen on what is
// refused, and leaves the folder as it was.
TEST_F(WindowsFilesTest, CheckScreenAgreesWithCreateAndCreatesNothing) {
  fs::create_directory("screens");
  write("old.txt", "old");
  const std::pair<const char*, bool> cases[] = {
      {"new.txt", true},          {"screens\\new.txt", true}, {"screens/new.txt", true}, {"old.txt", true},
      {"missing\\screen.txt", false}, {"missing/screen.txt", false}, {"screens", false},
  };
  for (const auto& [name, accepted] : cases) {
    SCOPED_TRACE(name);
    error.clear();
    EXPECT_EQ(accepted, files.check_screen(name, error)) << error;
    EXPECT_EQ(accepted, error.empty()) << error;
  }
  EXPECT_EQ((std::vector<std::string>{"old.txt", "screens"}), names());
  EXPECT_TRUE(fs::is_empty("screens"));
  for (const auto& [name, accepted] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(accepted, files.create_screen(name, error) != nullptr) << "check and create disagree";
  }
}

}  // namespace
}  // namespace linepik
