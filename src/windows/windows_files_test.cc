#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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

// A reader that does not share deletion keeps the old screen in place: the
// move fails, the run is told so, and the new file goes.
TEST_F(WindowsFilesTest, ScreenThatCannotTakeTheOldOnesPlaceLeavesNoTemporary) {
  write("screen.txt", "old");
  const HANDLE reader = ::CreateFileW(L"screen.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, reader);
  auto screen = files.create_screen("screen.txt", error);
  ASSERT_NE(nullptr, screen) << error;
  ASSERT_TRUE(screen->write("new screen\r\n", error)) << error;
  EXPECT_FALSE(screen->commit(error));
  EXPECT_FALSE(error.empty());
  screen.reset();
  ::CloseHandle(reader);
  EXPECT_EQ("old", read("screen.txt"));
  EXPECT_EQ(std::vector<std::string>{"screen.txt"}, names());
}

TEST_F(WindowsFilesTest, ScreenOnADeviceIsWrittenInPlace) {
  auto screen = files.create_screen("NUL", error);
  ASSERT_NE(nullptr, screen) << error;
  EXPECT_TRUE(screen->write("to nowhere\r\n", error)) << error;
  EXPECT_TRUE(screen->commit(error)) << error;
  EXPECT_TRUE(names().empty());
}

// A read-only file is not among these: wine run as root writes it all the
// same, so only Windows itself can show that refusal.
TEST_F(WindowsFilesTest, ScreenNamesTheSystemRefusesAreRefusedAtOnce) {
  fs::create_directory("screens");
  for (const char* name : {"missing\\screen.txt", "missing/screen.txt", "screens"}) {
    SCOPED_TRACE(name);
    error.clear();
    EXPECT_EQ(nullptr, files.create_screen(name, error));
    EXPECT_FALSE(error.empty());
  }
  EXPECT_EQ(std::vector<std::string>{"screens"}, names());
  EXPECT_TRUE(fs::is_empty("screens"));
}

}  // namespace
}  // namespace linepik
