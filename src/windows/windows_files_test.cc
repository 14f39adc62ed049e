#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <thread>

#include "common/temporary_name.h"
#include "support/windows_file_age.h"
#include "windows/screen_plan.h"
#include "windows/stale_temporaries.h"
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

  // `name` made and written through `through` as a run does, not yet
  // committed; null, with a failure, when either is refused.
  std::unique_ptr<ScreenFile> written(Files& through, const char* name, std::string_view bytes) {
    auto screen = through.create_screen(name, error);
    EXPECT_NE(nullptr, screen) << error;
    if (screen != nullptr && !screen->write(bytes, error)) {
      ADD_FAILURE() << error;
      screen.reset();
    }
    return screen;
  }

  WindowsFiles files;
  std::string error;

 private:
  fs::path before_;
  fs::path dir_;
};

// A screen never takes the place of what the run read, decided on the
// file its name leads to as opened: by another case of the name, and by a
// second name of it; another file is written as ever.
TEST_F(WindowsFilesTest, AScreenThatLeadsToAnInputIsRefused) {
  write("LINES.DAT", "lines");
  write("OTHER.TXT", "other");
  ASSERT_TRUE(::CreateHardLinkW(L"SECOND.DAT", L"LINES.DAT", nullptr));
  const auto input = files.identity_of("LINES.DAT");
  ASSERT_TRUE(input.has_value());
  files.keep_screens_off({*input});
  for (const char* name : {"lines.dat", "SECOND.DAT"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(nullptr, files.create_screen(name, error));
    EXPECT_EQ(screen_over_input_cause(), error);
  }
  auto screen = written(files, "OTHER.TXT", "new");
  ASSERT_NE(nullptr, screen);
  ASSERT_TRUE(screen->commit(error)) << error;
  EXPECT_EQ("lines", read("LINES.DAT"));
  EXPECT_EQ("new", read("OTHER.TXT"));
}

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
  } refused[] = {{"missing.dat", ""},
                 {"folder", ""},
                 {"NUL", "not a regular file"},
                 {"\\\\.\\pipe\\linepik-lines.dat", "not a regular file"},
                 {"missing\\lines.dat", ""}};
  // A pipe a program serves, as a data file's name could give.
  const HANDLE pipe = ::CreateNamedPipeW(L"\\\\.\\pipe\\linepik-lines.dat", PIPE_ACCESS_OUTBOUND,
                                         PIPE_TYPE_BYTE, 1, 512, 512, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, pipe);
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    error.clear();
    EXPECT_EQ(nullptr, files.open_for_reading(c.name, error));
    EXPECT_FALSE(error.empty());
    EXPECT_NE(std::string::npos, error.find(c.reason)) << error;
  }
  ::CloseHandle(pipe);
}

// The system's calls, but every handle is of the type given.
class TypedFileApi final : public Win32FileApi {
 public:
  explicit TypedFileApi(std::uint32_t type) : type_(type) {}
  std::uint32_t file_type(HANDLE) override { return type_; }

 private:
  std::uint32_t type_;
};

// Whatever else the system tells of a handle, only one of a file on a disk
// is read: a console or a pipe would block the run or never end.
TEST_F(WindowsFilesTest, ReadsNoHandleButAFileOnTheDisk) {
  write("lines.dat", "A line\r\n");
  const std::pair<std::uint32_t, bool> cases[] = {
      {FILE_TYPE_DISK, true}, {FILE_TYPE_CHAR, false}, {FILE_TYPE_PIPE, false}, {FILE_TYPE_UNKNOWN, false}};
  for (const auto& [type, read] : cases) {
    SCOPED_TRACE(type);
    TypedFileApi api(type);
    WindowsFiles typed(api);
    error.clear();
    EXPECT_EQ(read, typed.open_for_reading("lines.dat", error) != nullptr);
    EXPECT_EQ(read ? "" : "not a regular file", error);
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
  auto screen = written(files, "screen.txt", "new screen\r\n");
  ASSERT_NE(nullptr, screen);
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
class WatchedFileApi final : public Win32FileApi {
 public:
  std::uint32_t move_file(const std::wstring& from, const std::wstring& to, std::uint32_t flags) override {
    const std::uint32_t code = Win32FileApi::move_file(from, to, flags);
    if (code != 0 && !told_) {
      told_ = true;
      refused_.set_value();
    }
    return code;
  }
  std::future<void> refused() { return refused_.get_future(); }

 private:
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

// The system's calls that make a replace safe, each written down in the
// order made, with the names a test can read: the old screen by its leaf,
// temporaries by the order of their names, handles by the file they are
// of. On `plant`, a file is put under the first temporary's name just
// before it is made, as another program could.
class RecordingFileApi final : public Win32FileApi {
 public:
  explicit RecordingFileApi(bool plant = false) : plant_(plant) {}
  HANDLE create_file(const std::wstring& name, std::uint32_t access, std::uint32_t share,
                     std::uint32_t disposition) override {
    const std::string file = named(name);
    if (plant_ && file == "temporary 1") {
      const HANDLE planted = Win32FileApi::create_file(name, GENERIC_WRITE, 0, CREATE_NEW);
      DWORD done = 0;
      EXPECT_TRUE(::WriteFile(planted, "planted", 7, &done, nullptr));
      Win32FileApi::close(planted);
      planted_ = name;
    }
    const HANDLE handle = Win32FileApi::create_file(name, access, share, disposition);
    const DWORD code = ::GetLastError();
    calls.push_back("create " + file + (disposition == CREATE_NEW ? " new" : " not new") +
                    (share == 0 ? "" : " shared") + (handle == INVALID_HANDLE_VALUE ? ": refused" : ""));
    if (handle != INVALID_HANDLE_VALUE) handles_[handle] = file;
    ::SetLastError(code);
    return handle;
  }
  bool flush(HANDLE handle) override {
    calls.push_back("flush " + handles_[handle]);
    return Win32FileApi::flush(handle);
  }
  bool close(HANDLE handle) override {
    calls.push_back("close " + handles_[handle]);
    return Win32FileApi::close(handle);
  }
  std::uint32_t move_file(const std::wstring& from, const std::wstring& to, std::uint32_t flags) override {
    std::string how;
    if ((flags & MOVEFILE_REPLACE_EXISTING) != 0) how += ", replacing";
    if ((flags & MOVEFILE_WRITE_THROUGH) != 0) how += ", through to the disk";
    if ((flags & ~DWORD{MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH}) != 0) how += ", and more";
    calls.push_back("move " + named(from) + " to " + named(to) + how);
    return Win32FileApi::move_file(from, to, flags);
  }
  std::vector<unsigned char> access_list_of(const std::wstring& name) override {
    calls.push_back("access list of " + named(name));
    read_ = given_access_list.empty() ? Win32FileApi::access_list_of(name) : given_access_list;
    return read_;
  }
  bool set_access_list(HANDLE handle, std::uint32_t what, const std::vector<unsigned char>& descriptor) override {
    std::string how = (what & DACL_SECURITY_INFORMATION) != 0 ? "" : " not";
    if ((what & PROTECTED_DACL_SECURITY_INFORMATION) != 0) how += " protected";
    if ((what & UNPROTECTED_DACL_SECURITY_INFORMATION) != 0) how += " inheriting";
    calls.push_back((descriptor == read_ ? "that access list" : "another access list") + how + " to " +
                    handles_[handle]);
    return Win32FileApi::set_access_list(handle, what, descriptor);
  }

  // What access_list_of answers in place of the system, when not empty.
  std::vector<unsigned char> given_access_list;

  std::vector<std::string> calls;
  std::wstring planted_;  // the planted file's name, once planted

 private:
  std::string named(const std::wstring& name) {
    std::string leaf = fs::path(name).filename().string();
    if (!is_temporary_leaf(leaf)) return leaf;
    const auto known = std::find(temporaries_.begin(), temporaries_.end(), leaf);
    if (known == temporaries_.end()) temporaries_.push_back(leaf);
    return "temporary " + std::to_string(std::find(temporaries_.begin(), temporaries_.end(), leaf) -
                                         temporaries_.begin() + 1);
  }
  bool plant_;
  std::vector<std::string> temporaries_;
  std::map<HANDLE, std::string> handles_;
  std::vector<unsigned char> read_;
};

// A power cut after the run says it is done leaves the new screen: its
// bytes are flushed before its handle goes, and the move that puts it in
// place is on the disk when it returns. The temporary is new, shared with
// no one, and has the old screen's access list before a byte is written.
TEST_F(WindowsFilesTest, AScreenIsOnTheDiskWhenItIsInPlace) {
  write("screen.txt", "old");
  RecordingFileApi api;
  WindowsFiles recorded(api);
  auto screen = written(recorded, "screen.txt", "new screen\r\n");
  ASSERT_NE(nullptr, screen);
  ASSERT_TRUE(screen->commit(error)) << error;
  const std::vector<std::string> calls{
      "access list of screen.txt",
      "create temporary 1 new",
      "that access list inheriting to temporary 1",
      "flush temporary 1",
      "close temporary 1",
      "move temporary 1 to screen.txt, replacing, through to the disk",
  };
  EXPECT_EQ(calls, api.calls);
  EXPECT_EQ("new screen\r\n", read("screen.txt"));
}

// A replaced screen keeps the attributes its user gave the old one, as
// the system's own replace does.
TEST_F(WindowsFilesTest, AReplacedScreenKeepsTheOldOnesAttributes) {
  const DWORD cases[] = {
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE,
      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE,
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE,
      FILE_ATTRIBUTE_ARCHIVE,
  };
  for (const DWORD attributes : cases) {
    SCOPED_TRACE(attributes);
    write("screen.txt", "old");
    ASSERT_TRUE(::SetFileAttributesW(L"screen.txt", attributes));
    ASSERT_EQ(attributes, ::GetFileAttributesW(L"screen.txt"));
    auto screen = written(files, "screen.txt", "new screen\r\n");
    ASSERT_NE(nullptr, screen);
    ASSERT_TRUE(screen->commit(error)) << error;
    EXPECT_EQ(attributes, ::GetFileAttributesW(L"screen.txt"));
    EXPECT_EQ("new screen\r\n", read("screen.txt"));
    ASSERT_TRUE(::SetFileAttributesW(L"screen.txt", FILE_ATTRIBUTE_NORMAL));
    ASSERT_TRUE(::DeleteFileW(L"screen.txt"));
  }
}

// The system's calls, but the old screen's access list cannot be read, or
// not given to the temporary.
class AccessRefusedFileApi final : public Win32FileApi {
 public:
  explicit AccessRefusedFileApi(bool read) : read_(read) {}
  std::vector<unsigned char> access_list_of(const std::wstring& name) override {
    if (read_) return Win32FileApi::access_list_of(name);
    ::SetLastError(ERROR_ACCESS_DENIED);
    return {};
  }
  bool set_access_list(HANDLE, std::uint32_t, const std::vector<unsigned char>&) override {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }

 private:
  bool read_;
};

// What of the old screen cannot be kept is said, and the screen is still
// replaced, its attributes kept.
TEST_F(WindowsFilesTest, AnAccessListNotKeptIsSaidAndTheScreenReplaced) {
  for (const bool readable : {false, true}) {
    SCOPED_TRACE(readable ? "not given" : "not read");
    write("screen.txt", "old");
    ASSERT_TRUE(::SetFileAttributesW(L"screen.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    AccessRefusedFileApi api(readable);
    WindowsFiles refused(api);
    auto screen = written(refused, "screen.txt", "new screen\r\n");
    ASSERT_NE(nullptr, screen);
    ASSERT_TRUE(screen->commit(error)) << error;
    EXPECT_EQ("is in place, but the new file could not keep the old one's access list (Access denied)",
              screen->note());
    EXPECT_EQ("new screen\r\n", read("screen.txt"));
    EXPECT_EQ(DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE}, ::GetFileAttributesW(L"screen.txt"));
    ASSERT_TRUE(::SetFileAttributesW(L"screen.txt", FILE_ATTRIBUTE_NORMAL));
  }
  // A screen that keeps all has nothing to say.
  auto screen = files.create_screen("screen.txt", error);
  ASSERT_NE(nullptr, screen) << error;
  ASSERT_TRUE(screen->commit(error)) << error;
  EXPECT_EQ("", screen->note());
}

// The system's calls, but a new file that asks for the right to change its
// access list is refused, as in a folder whose rights let a user create
// files but not set their access lists.
class WriteDacRefusedFileApi final : public Win32FileApi {
 public:
  HANDLE create_file(const std::wstring& name, std::uint32_t access, std::uint32_t share,
                     std::uint32_t disposition) override {
    if ((access & WRITE_DAC) != 0) {
      ++refused;
      ::SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    return Win32FileApi::create_file(name, access, share, disposition);
  }
  int refused = 0;
};

// There the screen is replaced by a file that has the folder's access
// list, and says it could not keep the old one's.
TEST_F(WindowsFilesTest, AScreenIsReplacedWhereNoAccessListMayBeSet) {
  write("screen.txt", "old");
  WriteDacRefusedFileApi api;
  WindowsFiles refusing(api);
  auto screen = written(refusing, "screen.txt", "new screen\r\n");
  ASSERT_NE(nullptr, screen);
  ASSERT_TRUE(screen->commit(error)) << error;
  EXPECT_EQ(1, api.refused);
  EXPECT_EQ("is in place, but the new file could not keep the old one's access list (Access denied)", screen->note());
  EXPECT_EQ("new screen\r\n", read("screen.txt"));
  EXPECT_EQ(std::vector<std::string>{"screen.txt"}, names());
}

// The security descriptor that `text` gives in the system's string form.
std::vector<unsigned char> descriptor_of(const wchar_t* text) {
  PSECURITY_DESCRIPTOR made = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(text, SDDL_REVISION_1, &made, nullptr)) return {};
  const auto* bytes = static_cast<const unsigned char*>(made);
  std::vector<unsigned char> descriptor(bytes, bytes + ::GetSecurityDescriptorLength(made));
  ::LocalFree(made);
  return descriptor;
}

// The old screen's access list is given to the new file as it was: one
// protected from the folder's inheritable entries stays so, one that took
// them takes the folder's anew. wine keeps neither, so the call is what
// shows it.
TEST_F(WindowsFilesTest, AnAccessListIsKeptProtectedOrInheritingAsItWas) {
  const std::pair<const wchar_t*, const char*> cases[] = {
      {L"D:P(A;;FA;;;WD)", "that access list protected to temporary 1"},
      {L"D:(A;;FA;;;WD)", "that access list inheriting to temporary 1"},
      {L"D:AI(A;;FA;;;WD)(A;ID;FR;;;BU)", "that access list inheriting to temporary 1"},
  };
  for (const auto& [text, given] : cases) {
    SCOPED_TRACE(fs::path(text).string());
    write("screen.txt", "old");
    RecordingFileApi api;
    api.given_access_list = descriptor_of(text);
    ASSERT_FALSE(api.given_access_list.empty());
    WindowsFiles recorded(api);
    auto screen = recorded.create_screen("screen.txt", error);
    ASSERT_NE(nullptr, screen) << error;
    ASSERT_GE(api.calls.size(), 3u);
    EXPECT_EQ(given, api.calls[2]);
  }
}

// A flush the system refuses fails the screen: the old one stays, and the
// new file goes.
class FlushRefusedFileApi final : public Win32FileApi {
 public:
  bool flush(HANDLE) override {
    ::SetLastError(ERROR_DISK_FULL);
    return false;
  }
};

TEST_F(WindowsFilesTest, AScreenNotFlushedIsNotPutInPlace) {
  write("screen.txt", "old");
  FlushRefusedFileApi api;
  WindowsFiles refused(api);
  auto screen = written(refused, "screen.txt", "new screen\r\n");
  ASSERT_NE(nullptr, screen);
  EXPECT_FALSE(screen->commit(error));
  char text[256] = {};
  ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_DISK_FULL, 0, text,
                   sizeof text, nullptr);
  EXPECT_TRUE(std::string(text).starts_with(error) && !error.empty()) << error << " for " << text;
  screen.reset();
  EXPECT_EQ("old", read("screen.txt"));
  EXPECT_EQ(std::vector<std::string>{"screen.txt"}, names());
}

// A file under the temporary's name (another program's, or one planted to
// be renamed over the screen) is never opened: the run makes another.
TEST_F(WindowsFilesTest, ATemporaryNameAlreadyTakenIsNeverOpened) {
  RecordingFileApi api(true);
  WindowsFiles recorded(api);
  auto screen = written(recorded, "screen.txt", "new screen\r\n");
  ASSERT_NE(nullptr, screen);
  ASSERT_TRUE(screen->commit(error)) << error;
  ASSERT_FALSE(api.planted_.empty());
  const std::vector<std::string> calls{
      "create temporary 1 new: refused", "create temporary 2 new", "flush temporary 2", "close temporary 2",
      "move temporary 2 to screen.txt, replacing, through to the disk",
  };
  EXPECT_EQ(calls, api.calls);
  EXPECT_EQ("new screen\r\n", read("screen.txt"));
  EXPECT_EQ("planted", read(api.planted_));
  EXPECT_EQ(2u, names().size());
}

// Moves answered in turn, a clock that moves only while the caller sleeps.
class FakeFileApi final : public Win32FileApi {
 public:
  FakeFileApi(std::function<std::uint32_t(int)> answer, bool deletion_allowed)
      : answer_(std::move(answer)), deletion_allowed_(deletion_allowed) {}
  std::uint32_t move_file(const std::wstring& from, const std::wstring& to, std::uint32_t) override {
    EXPECT_EQ(L"screen.~1.tmp", from);
    EXPECT_EQ(L"screen.txt", to);
    tried_at.push_back(now_);
    return answer_(static_cast<int>(tried_at.size()) - 1);
  }
  bool deletion_allowed(const std::wstring&) override { return deletion_allowed_; }
  bool owned_by_running_user(const std::wstring&) override {
    ADD_FAILURE() << "a screen put in place asks whose a file is";
    return false;
  }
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
  const auto held_until = [](int moves, std::uint32_t code = ERROR_ACCESS_DENIED) {
    return [moves, code](int move) -> std::uint32_t { return move < moves ? code : 0; };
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
      {"shared for three tries", held_until(3, ERROR_SHARING_VIOLATION), true, true, "", false},
      {"locked for three tries", held_until(3, ERROR_LOCK_VIOLATION), true, true, "", false},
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
      ASSERT_FALSE(api.pauses.empty()) << "never tried again";
      EXPECT_LE(api.pauses.front(), 2u);
      EXPECT_GT(api.tried_at.size(), 100u);
    }
  }
}

// The system's answer to whether a screen's rights let it be replaced:
// only a file that is there and whose rights refuse it is not; a file gone
// is no file another program holds.
TEST_F(WindowsFilesTest, DeletionIsAllowedOnlyOfAFileThere) {
  write("screen.txt", "old");
  Win32FileApi api;
  EXPECT_TRUE(api.deletion_allowed(L"screen.txt"));
  // Held by a program that shares nothing: refused for sharing, not rights.
  const HANDLE held = ::CreateFileW(L"screen.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  EXPECT_TRUE(api.deletion_allowed(L"screen.txt"));
  ::CloseHandle(held);
  EXPECT_FALSE(api.deletion_allowed(L"missing.txt"));
  EXPECT_FALSE(api.deletion_allowed(L"missing\\screen.txt"));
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
    // A folder is no place for a screen: name a file, not make a folder.
    const ScreenTarget refusal = std::string(name) == "screens" ? ScreenTarget::unfit : ScreenTarget::refused;
    EXPECT_EQ(accepted ? ScreenTarget::file : refusal, files.check_screen(name, error)) << error;
    EXPECT_EQ(accepted, error.empty()) << error;
  }
  EXPECT_EQ((std::vector<std::string>{"old.txt", "screens"}), names());
  EXPECT_TRUE(fs::is_empty("screens"));
  for (const auto& [name, accepted] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(accepted, files.create_screen(name, error) != nullptr) << "check and create disagree";
  }
}

// The system's calls, but the files of the leaf names `others` belong to
// another user: no test can make a file another user's under wine.
class OwnersFileApi final : public Win32FileApi {
 public:
  explicit OwnersFileApi(std::vector<std::wstring> others) : others_(std::move(others)) {}
  bool owned_by_running_user(const std::wstring& name) override {
    const std::wstring leaf = fs::path(name).filename().wstring();
    return std::find(others_.begin(), others_.end(), leaf) == others_.end() &&
           Win32FileApi::owned_by_running_user(name);
  }

 private:
  std::vector<std::wstring> others_;
};

// What killed runs left beside a screen, and what only looks like it: a
// screen replaced removes the user's own temporaries in its folder once
// they are an hour old, and nothing else, whatever refuses to go.
enum class Leftover {
  own_file,
  own_hard_link,  // the same, with a second link beside it
  folder,
  read_only,
  held,        // open, sharing no deletion, so it cannot go
  other_user,  // as OwnersFileApi says
};

TEST_F(WindowsFilesTest, ReplacingRemovesOnlyTheUsersOwnOldTemporaries) {
  const struct {
    const char* name;
    Leftover kind;
    int minutes_old;
    bool removed;
  } leftovers[] = {
      // Which names are a temporary's is the rule the Linux build's tests
      // hold to; here, what the system's match adds, which ignores case.
      {".linepik-4242-0123abcd.tmp", Leftover::own_file, 120, true},
      {".linepik-4242-0123abce.tmp", Leftover::own_file, 59, false},  // its run may still be writing it
      {".linepik-4249-0123ABCD.tmp", Leftover::own_file, 120, false},
      {".LINEPIK-4250-0123abcd.TMP", Leftover::own_file, 120, false},
      {".linepik-4242-0123abcd.tmp.old", Leftover::own_file, 120, false},
      {".linepik-4243-0123abcd.tmp", Leftover::own_hard_link, 120, false},
      {".linepik-4244-0123abcd.tmp", Leftover::folder, 120, false},
      {".linepik-4245-0123abcd.tmp", Leftover::read_only, 120, false},
      {".linepik-4246-0123abcd.tmp", Leftover::held, 120, false},
      {".linepik-4247-0123abcd.tmp", Leftover::other_user, 120, false},
      // As version 2.0 named them, after the screen.
      {"screen.txt.~4242-1.tmp", Leftover::own_file, 120, true},
      {"SCREEN.TXT.~17-12.tmp", Leftover::own_file, 120, true},
      {"screen.txt.~4242-2.tmp", Leftover::own_file, 59, false},
      {"screen.txt.~4248-1.tmp", Leftover::other_user, 120, false},
      {"other.txt.~4242-1.tmp", Leftover::own_file, 120, false},
      {"screen.txt.~42a-1.tmp", Leftover::own_file, 120, false},
      {"screen.txt.~4242-.tmp", Leftover::own_file, 120, false},
      {"screen.txt.~4242-1.tmp.old", Leftover::own_file, 120, false},
      {"screen.txt~4242-1.tmp", Leftover::own_file, 120, false},
  };
  fs::create_directory("screens");
  write("screens/screen.txt", "old");
  write(".linepik-4242-0123abcd.tmp", "beside no screen replaced");
  testing::make_minutes_old(".linepik-4242-0123abcd.tmp", 120);
  std::vector<std::string> left{".linepik-4242-0123abcd.tmp", "screens"};
  std::vector<std::string> left_in_screens{"screen.txt", "second.link"};
  std::vector<HANDLE> held;
  std::vector<std::wstring> others;
  for (const auto& leftover : leftovers) {
    const fs::path name = fs::path("screens") / leftover.name;
    if (leftover.kind == Leftover::folder) {
      fs::create_directory(name);
    } else {
      write(name, "left by a killed run");
    }
    if (leftover.kind == Leftover::own_hard_link) fs::create_hard_link(name, "screens/second.link");
    testing::make_minutes_old(name, leftover.minutes_old);
    if (leftover.kind == Leftover::read_only) {
      ASSERT_TRUE(::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_READONLY));
    }
    if (leftover.kind == Leftover::held) {
      held.push_back(::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
      ASSERT_NE(INVALID_HANDLE_VALUE, held.back());
    }
    if (leftover.kind == Leftover::other_user) others.push_back(name.filename().wstring());
    if (!leftover.removed) left_in_screens.push_back(leftover.name);
  }
  std::sort(left_in_screens.begin(), left_in_screens.end());

  OwnersFileApi api(others);
  WindowsFiles owned(api);
  const auto screen = owned.create_screen("screens\\screen.txt", error);
  ASSERT_NE(nullptr, screen) << error;
  ASSERT_TRUE(screen->write("new", error)) << error;
  ASSERT_TRUE(screen->commit(error)) << error;
  for (const HANDLE handle : held) ::CloseHandle(handle);
  for (const auto& leftover : leftovers) {
    if (leftover.kind == Leftover::read_only) {
      ::SetFileAttributesW((fs::path("screens") / leftover.name).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
  }
  EXPECT_EQ("new", read("screens/screen.txt"));
  std::vector<std::string> in_screens;
  for (const auto& entry : fs::directory_iterator("screens")) in_screens.push_back(entry.path().filename().string());
  std::sort(in_screens.begin(), in_screens.end());
  EXPECT_EQ(left_in_screens, in_screens);
  EXPECT_EQ(left, names());
}

// Temporaries are aged by the file system's stamps alone, against the
// last write of the run's own new temporary: however far the machine's
// clock is from the one that stamped them, a live run's stays and a killed
// run's goes.
TEST_F(WindowsFilesTest, TemporariesAreAgedByTheFileSystemsClock) {
  const struct {
    const char* name;
    int minutes_old;  // before the run's own, by the file system's clock
    bool removed;
  } leftovers[] = {
      {".linepik-4242-0000000a.tmp", 0, false},  // another run's, being written
      {".linepik-4242-0000000e.tmp", -1, false},  // one made after the run's own
      {".linepik-4242-0000000b.tmp", 59, false},
      {".linepik-4242-0000000c.tmp", 61, true},
      {".linepik-4242-0000000d.tmp", 600, true},
      {"screen.txt.~4242-1.tmp", 0, false},
      {"screen.txt.~4242-2.tmp", 61, true},
  };
  const std::wstring folder = fs::current_path().wstring() + L"\\";
  const std::wstring own = folder + L".linepik-1-00000001.tmp";
  Win32FileApi api;
  // How far the file system's clock is behind the machine's, in minutes.
  for (const int behind : {0, 5 * 60, -5 * 60, 30 * 24 * 60}) {
    SCOPED_TRACE(behind);
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    write(own, "the run's own, just made");
    testing::make_minutes_old(own, behind);
    for (const auto& leftover : leftovers) {
      write(leftover.name, "left by another run");
      testing::make_minutes_old(leftover.name, behind + leftover.minutes_old);
    }
    remove_stale_temporaries(api, folder, own);
    remove_stale_temporaries_of(api, folder, L"screen.txt", own);
    for (const auto& leftover : leftovers) {
      SCOPED_TRACE(leftover.name);
      EXPECT_EQ(leftover.removed, !fs::exists(leftover.name));
    }
    EXPECT_TRUE(fs::exists(own));
  }
}

// The system's calls, refusing as Windows does a name of MAX_PATH
// characters or more that is not in the long form: wine refuses none.
class MaxPathFileApi final : public Win32FileApi {
 public:
  HANDLE create_file(const std::wstring& name, std::uint32_t access, std::uint32_t share,
                     std::uint32_t disposition) override {
    if (too_long(name)) {
      ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return INVALID_HANDLE_VALUE;
    }
    return Win32FileApi::create_file(name, access, share, disposition);
  }
  std::uint32_t move_file(const std::wstring& from, const std::wstring& to, std::uint32_t flags) override {
    if (too_long(from) || too_long(to)) return ERROR_FILENAME_EXCED_RANGE;
    return Win32FileApi::move_file(from, to, flags);
  }
  std::vector<unsigned char> access_list_of(const std::wstring& name) override {
    if (too_long(name)) {
      ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return {};
    }
    return Win32FileApi::access_list_of(name);
  }
  bool owned_by_running_user(const std::wstring& name) override {
    if (too_long(name)) return false;
    return Win32FileApi::owned_by_running_user(name);
  }

 private:
  static bool too_long(const std::wstring& name) { return name.size() >= MAX_PATH && !name.starts_with(L"\\\\?\\"); }
};

// A screen whose full name is 250 characters, within MAX_PATH, in folders
// made for it: its temporary's name, beside it, is longer.
TEST_F(WindowsFilesTest, AScreenNameWithinMaxPathIsPutInPlaceThoughItsTemporaryIsLonger) {
  const std::string here = fs::current_path().string();
  ASSERT_LT(here.size(), 150u);
  const fs::path folder = fs::current_path() / std::string(200 - here.size() - 1, 'f');
  fs::create_directory(folder);
  const std::string name = folder.string() + "\\" + std::string(45, 's') + ".txt";
  ASSERT_EQ(250u, name.size());
  write(name, "old");
  MaxPathFileApi api;
  WindowsFiles limited(api);
  const auto screen = limited.create_screen(name, error);
  ASSERT_NE(nullptr, screen) << error;
  ASSERT_TRUE(screen->write("new screen\r\n", error)) << error;
  EXPECT_TRUE(screen->commit(error)) << error;
  EXPECT_EQ("new screen\r\n", read(name));
  EXPECT_EQ(1, std::distance(fs::directory_iterator(folder), {}));
}

TEST(LongForm, TheFolderIsFullAndLiftsMaxPath) {
  const std::wstring here = fs::current_path().wstring();
  const struct {
    std::wstring target;
    std::wstring folder;
    std::wstring leaf;
  } cases[] = {
      {L"screen.txt", L"\\\\?\\" + here + L"\\", L"screen.txt"},
      {L"screens/screen.txt", L"\\\\?\\" + here + L"\\screens\\", L"screen.txt"},
      {L"screens\\..\\screen.txt", L"\\\\?\\" + here + L"\\", L"screen.txt"},
      {L"C:\\screens\\screen.txt", L"\\\\?\\C:\\screens\\", L"screen.txt"},
      {L"\\\\server\\share\\screen.txt", L"\\\\?\\UNC\\server\\share\\", L"screen.txt"},
      {L"\\\\?\\C:\\screens\\screen.txt", L"\\\\?\\C:\\screens\\", L"screen.txt"},
      {L"screens\\", L"", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fs::path(c.target).string());
    const LongForm form = long_form(c.target);
    EXPECT_EQ(fs::path(c.folder).string(), fs::path(form.folder).string());
    EXPECT_EQ(fs::path(c.leaf).string(), fs::path(form.leaf).string());
  }
}

// Names the system takes for a device, with or without an extension, are
// that device: NUL takes the screen in place, one that cannot be opened
// fails the run. A name longer than Windows takes fails it too.
// check_screen says so and makes nothing.
TEST_F(WindowsFilesTest, CheckScreenTellsDevicesAndNamesTooLong) {
  fs::create_directory("screens");
  const std::string long_leaf(252, 'n');
  const std::string deep = std::string(120, 'd') + "\\" + std::string(120, 'e');
  const struct {
    std::string name;
    ScreenTarget target;
    std::string said;  // its start
  } cases[] = {
      {"NUL", ScreenTarget::device, "the device NUL"},
      {"nul.ans", ScreenTarget::device, "the device nul"},
      {"screens\\NUL.txt", ScreenTarget::device, "the device NUL"},
      {"COM9.ans", ScreenTarget::unfit, "names the device COM9, which cannot be opened ("},
      {long_leaf + ".ans", ScreenTarget::unfit, "does not fit Windows' limits: its name in its folder is 256 characters"},
      {deep + "\\screen.ans", ScreenTarget::unfit, "does not fit Windows' limits: its full name is "},
      {"screens\\screen.ans", ScreenTarget::file, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    error.clear();
    EXPECT_EQ(c.target, files.check_screen(c.name, error));
    EXPECT_TRUE(error.starts_with(c.said)) << error;
  }
  EXPECT_TRUE(fs::is_empty("screens"));
}

// At Windows' limits, a name of 255 characters in its folder and a full
// name of 259 are taken; one more character of either is not.
TEST_F(WindowsFilesTest, CheckScreenTakesNamesUpToWindowsLimits) {
  const std::wstring here = fs::current_path().wstring();
  const std::string root = fs::current_path().root_path().string();  // the drive's root folder, there already
  const std::size_t to_full = 259 - here.size() - 1;  // the leaf that makes a full name of 259 here
  ASSERT_LT(to_full, 255u);
  const struct {
    std::string name;
    ScreenTarget target;
    std::string said;  // its start
  } cases[] = {
      {root + std::string(255, 'n'), ScreenTarget::file, ""},
      {root + std::string(256, 'n'), ScreenTarget::unfit,
       "does not fit Windows' limits: its name in its folder is 256 characters long, more than 255"},
      {std::string(to_full, 'f'), ScreenTarget::file, ""},
      {std::string(to_full + 1, 'f'), ScreenTarget::unfit,
       "does not fit Windows' limits: its full name is 260 characters long, more than 259"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.size());
    error.clear();
    EXPECT_EQ(c.target, files.check_screen(c.name, error)) << error;
    EXPECT_TRUE(error.starts_with(c.said)) << error;
  }
  EXPECT_TRUE(names().empty());
}


// One plan for each kind of screen the look tells apart, asked by the
// checker and by the run: the checker's verdict and the run's choice are
// the plan's, and the plan is the one each kind calls for.
TEST_F(WindowsFilesTest, RunAndCheckerTakeTheOnePlanOfEachScreen) {
  fs::create_directory("screens");
  write("old.txt", "old");
  write("LINES.DAT", "lines");
  write("read-only.txt", "kept");
  ASSERT_TRUE(::SetFileAttributesW(L"read-only.txt", FILE_ATTRIBUTE_READONLY));
  const auto input = files.identity_of("LINES.DAT");
  ASSERT_TRUE(input.has_value());
  files.keep_screens_off({*input});
  const struct {
    std::string name;
    ScreenWay way;
    ScreenTarget verdict;
    std::string said;  // its start
  } cases[] = {
      {"new.txt", ScreenWay::replace, ScreenTarget::file, ""},
      {"screens\\new.txt", ScreenWay::replace, ScreenTarget::file, ""},
      {"old.txt", ScreenWay::replace, ScreenTarget::file, ""},
      {"NUL", ScreenWay::in_place, ScreenTarget::device, "the device NUL"},
      {"screens\\nul.ans", ScreenWay::in_place, ScreenTarget::device, "the device nul"},
      {"lines.dat", ScreenWay::refuse, ScreenTarget::refused, screen_over_input_cause()},
      {"screens", ScreenWay::refuse, ScreenTarget::unfit, "is a directory"},
      {"read-only.txt", ScreenWay::refuse, ScreenTarget::refused, windows_reason(ERROR_ACCESS_DENIED) + " (a read-only file)"},
      {"missing\\screen.txt", ScreenWay::refuse, ScreenTarget::refused, windows_reason(ERROR_PATH_NOT_FOUND)},
      {"COM9.ans", ScreenWay::refuse, ScreenTarget::unfit, "names the device COM9, which cannot be opened ("},
      {std::string(252, 'n') + ".ans", ScreenWay::refuse, ScreenTarget::unfit,
       "does not fit Windows' limits: its name in its folder is 256 characters long, more than 255"},
      {std::string(120, 'd') + "\\" + std::string(140, 'e') + ".ans", ScreenWay::refuse, ScreenTarget::unfit,
       "does not fit Windows' limits: its full name is "},
  };
  Win32FileApi api;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScreenPlan plan = plan_screen(look_at_screen(api, wide_name(c.name), {*input}));
    EXPECT_EQ(c.way, plan.way);
    EXPECT_EQ(c.verdict, plan.verdict);
    EXPECT_TRUE(plan.said.starts_with(c.said)) << plan.said;
    error.clear();
    EXPECT_EQ(plan.verdict, files.check_screen(c.name, error));
    EXPECT_EQ(plan.said + (plan.name_unfit ? ": a run fails on it" : ""), error);
    error.clear();
    auto screen = files.create_screen(c.name, error);
    EXPECT_EQ(plan.way != ScreenWay::refuse, screen != nullptr) << error;
    if (plan.way == ScreenWay::refuse) {
      EXPECT_EQ(plan.said, error);
    }
    // The run carries the plan out: a replace through a temporary beside
    // the screen, a device written into, nothing else made.
    if (screen != nullptr) {
      ASSERT_TRUE(screen->write("new", error)) << error;
      ASSERT_TRUE(screen->commit(error)) << error;
    }
  }
  EXPECT_EQ("lines", read("LINES.DAT"));
  EXPECT_EQ("new", read("old.txt"));
  EXPECT_EQ("new", read("new.txt"));
  EXPECT_EQ("new", read("screens/new.txt"));
  ::SetFileAttributesW(L"read-only.txt", FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ("kept", read("read-only.txt"));
  EXPECT_EQ((std::vector<std::string>{"LINES.DAT", "new.txt", "old.txt", "read-only.txt", "screens"}), names());
}

}  // namespace
}  // namespace linepik
