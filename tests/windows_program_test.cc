// linepik.exe run whole, as a scheduler would start it: in a directory of
// its own, standard output and error to pipes, standard input from NUL.
// What it writes must be what the POSIX build writes for the same files.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <thread>

#include "check_cases.h"
#include "support/bad_inputs.h"
#include "support/expected_output.h"
#include "support/fix_program_cases.h"
#include "support/windows_file_age.h"

namespace linepik::testing {
namespace {

namespace fs = std::filesystem;

// The program beside this test, and the example copied there by the build.
fs::path beside_this_test(const fs::path& name) {
  wchar_t self[MAX_PATH];
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  return fs::path(self).parent_path() / name;
}

struct TempDir {
  fs::path path;
  TempDir() {
    static int serial = 0;
    path = fs::temp_directory_path() /
           ("linepik-run-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(++serial));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  void write(const fs::path& name, const std::string& bytes) const {
    std::ofstream(path / name, std::ios::binary) << bytes;
  }
  std::string read(const fs::path& name) const {
    std::ifstream in(path / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The files and folders there, with each file's bytes.
  std::map<std::string, std::string> contents() const {
    std::map<std::string, std::string> all;
    for (const auto& entry : fs::recursive_directory_iterator(path)) {
      const std::string name = fs::relative(entry.path(), path).string();
      all[name] = entry.is_directory() ? "<dir>" : read(fs::relative(entry.path(), path));
    }
    return all;
  }
};

struct ProgramRun {
  std::string out;
  std::string err;
  DWORD status = 0xFFFF'FFFF;
  bool timed_out = false;
};

std::string drain(HANDLE pipe) {
  std::string bytes;
  char block[4096];
  DWORD count = 0;
  while (::ReadFile(pipe, block, sizeof block, &count, nullptr) && count > 0) bytes.append(block, count);
  ::CloseHandle(pipe);
  return bytes;
}

// A program started in `directory`, its standard input from `input`, its
// standard output and error to pipes whose read ends it hands back; or why
// it was not started.
struct Started {
  PROCESS_INFORMATION process{};
  HANDLE out = nullptr;
  HANDLE err = nullptr;
  bool ok = false;
  std::string failure;
};

Started start_program(const fs::path& name, const std::wstring& arguments, const fs::path& directory, HANDLE input) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE out_write, err_write;
  Started started;
  const auto not_started = [&](const char* call) {
    started.failure = name.string() + " not started: " + call + " failed, error " + std::to_string(::GetLastError());
  };
  if (!::CreatePipe(&started.out, &out_write, &inherit, 0)) {
    not_started("CreatePipe");
    return started;
  }
  if (!::CreatePipe(&started.err, &err_write, &inherit, 0)) {
    not_started("CreatePipe");
    ::CloseHandle(started.out);
    ::CloseHandle(out_write);
    return started;
  }
  ::SetHandleInformation(started.out, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(started.err, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = input;
  start.hStdOutput = out_write;
  start.hStdError = err_write;
  const std::wstring program = beside_this_test(name).wstring();
  std::wstring command = L"\"" + program + L"\" " + arguments;
  // wine, loaded by many tests at once, now and then refuses a process it
  // starts a moment later: that is the test machine's, not the program's.
  for (int attempt = 0; attempt < 5 && !started.ok; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    started.ok = ::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                  directory.wstring().c_str(), &start, &started.process);
  }
  if (!started.ok) not_started("CreateProcessW, 5 times,");
  ::CloseHandle(out_write);
  ::CloseHandle(err_write);
  if (!started.ok) {
    ::CloseHandle(started.out);
    ::CloseHandle(started.err);
  }
  return started;
}

// `program_name` beside this test, given `arguments` (one command-line text).
ProgramRun run_linepik(const fs::path& directory, const fs::path& program_name = LINEPIK_BINARY,
                       const std::wstring& arguments = L"") {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE null = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  const Started started = start_program(program_name, arguments, directory, null);
  ::CloseHandle(null);
  ProgramRun run;
  // Every test looks at what the run said: there it reads why it never ran.
  if (!started.ok) {
    run.err = started.failure;
    return run;
  }
  const PROCESS_INFORMATION& process = started.process;
  std::thread err_reader([&] { run.err = drain(started.err); });
  std::thread out_reader([&] { run.out = drain(started.out); });
  // Far beyond any run with its output to a pipe, which never pauses.
  if (::WaitForSingleObject(process.hProcess, 60'000) != WAIT_OBJECT_0) {
    run.timed_out = true;
    ::TerminateProcess(process.hProcess, 1);
    ::WaitForSingleObject(process.hProcess, INFINITE);
  }
  out_reader.join();
  err_reader.join();
  ::GetExitCodeProcess(process.hProcess, &run.status);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);
  return run;
}

TEST(WindowsProgram, ShippedExampleRuns) {
  TempDir dir;
  fs::copy(beside_this_test("examples"), dir.path, fs::copy_options::recursive);
  const ProgramRun run = run_linepik(dir.path);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(0u, run.status);
  EXPECT_EQ("", run.err);
  EXPECT_EQ(plain_banner + both_finished, run.out);
  const std::string mono = dir.read("SCREEN.TXT");
  EXPECT_EQ(23, std::count(mono.begin(), mono.end(), '\n'));
  EXPECT_EQ(23, std::count(mono.begin(), mono.end(), '\r'));
  EXPECT_TRUE(mono.starts_with("Screen of the night\r\n"));
  EXPECT_TRUE(mono.ends_with(footer + crlf_lines(std::vector<std::string>(8))));
  EXPECT_TRUE(dir.read("SCREEN.ANS").starts_with("\x1b[J\r\n"));
}

void check(const BadInput& c) {
  SCOPED_TRACE(c.what);
  TempDir dir;
  lay_down_usual_files(dir.path);
  c.arrange(dir.path);
  auto expected = dir.contents();
  for (const auto& [name, bytes] : c.changed) expected[name] = bytes;

  const ProgramRun run = run_linepik(dir.path);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(static_cast<DWORD>(c.status), run.status);
  EXPECT_EQ(plain_banner + c.console, run.out);
  // A failure says its cause in one line, LF-ended as on POSIX, however
  // long; a run that succeeds says at most warnings, one line each.
  const bool succeeded = c.console.ends_with(done_line + "\n");
  EXPECT_EQ(std::string::npos, run.err.find('\r')) << run.err;
  EXPECT_TRUE(run.err.empty() || run.err.ends_with("\n")) << run.err;
  if (succeeded) {
    for (std::size_t at = 0; at < run.err.size(); at = run.err.find('\n', at) + 1) {
      EXPECT_EQ(0u, run.err.compare(at, 18, "linepik: warning: ")) << run.err;
    }
  } else {
    EXPECT_TRUE(run.err.starts_with("linepik: ") && !run.err.starts_with("linepik: warning: ")) << run.err;
    EXPECT_EQ(1, std::count(run.err.begin(), run.err.end(), '\n')) << run.err;
  }
  if (c.said.empty()) {
    EXPECT_EQ("", run.err);
  } else {
    EXPECT_TRUE(run.err.starts_with(c.said)) << "expected to begin " << c.said << "\n" << run.err;
  }
  EXPECT_EQ(expected, dir.contents());
}

TEST(WindowsProgram, WritesWhatThePosixBuildWrites) {
  for (const BadInput& c : bad_inputs_of_every_platform()) check(c);
}

// linepik-check.exe --fix leaves the bytes the native program leaves, on
// the same files.
TEST(WindowsProgram, FixLeavesWhatThePosixBuildLeaves) {
  for (const FixProgramCase& c : fix_program_cases()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const auto& [name, bytes] : c.before) dir.write(name, bytes);
    std::wstring arguments;
    for (const std::string& word : c.arguments) arguments += (arguments.empty() ? L"" : L" ") + fs::path(word).wstring();
    const ProgramRun run = run_linepik(dir.path, LINEPIK_CHECK_BINARY, arguments);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(static_cast<DWORD>(c.status), run.status) << run.err;
    EXPECT_EQ(c.after, dir.contents()) << run.err;
  }
}

// --help or --version as the one argument answers on standard output and
// makes no run; the version is the one linepik-check.exe gives.
TEST(WindowsProgram, HelpAndVersionAnswerWithoutARun) {
  TempDir dir;
  lay_down_usual_files(dir.path);
  const auto before = dir.contents();
  const ProgramRun help = run_linepik(dir.path, LINEPIK_BINARY, L"--help");
  EXPECT_EQ(0u, help.status);
  EXPECT_TRUE(help.out.starts_with("usage: linepik [--help | --version]\n")) << help.out;
  EXPECT_TRUE(help.out.ends_with("1 the run failed.\n")) << help.out;
  EXPECT_EQ("", help.err);
  const ProgramRun version = run_linepik(dir.path, LINEPIK_BINARY, L"--version");
  const ProgramRun check_version = run_linepik(dir.path, LINEPIK_CHECK_BINARY, L"--version");
  ASSERT_TRUE(check_version.out.starts_with("linepik-check ")) << check_version.out;
  EXPECT_EQ(0u, version.status);
  EXPECT_EQ("linepik " + check_version.out.substr(14), version.out);
  EXPECT_EQ("", version.err);
  EXPECT_EQ(before, dir.contents());
}

// Devices and names as only Windows has them.
TEST(WindowsProgram, WindowsNames) {
  const std::string ansi = ansi_screen(usual_line);
  const std::string mono = mono_screen(usual_line);
  const BadInput cases[] = {
      {"data file a device", [](const fs::path& d) { write_config(d, config("NUL", "screen.ans", "screen.txt")); },
       data_failure, 1, "linepik: cannot open data file NUL: not a regular file\n", {}},
      {"a data file named in code page 437",
       [](const fs::path& d) {
         fs::rename(d / "lines.dat", d / L"\u00e9t\u0398.dat");
         write_config(d, config("\x82t\xE9.dat", "screen.ans", "screen.txt"));
       },
       both_finished, 0, "", {{"screen.ans", ansi}, {"screen.txt", mono}}},
      {"ANSI screen in a missing folder, by backslash",
       [](const fs::path& d) { write_config(d, config("lines.dat", "missing\\screen.ans", "screen.txt")); },
       data_failure, 1, "linepik: cannot create ANSI screen file missing\\screen.ans: Path not found\n", {}},
      {"MONO screen on NUL", [](const fs::path& d) { write_config(d, config("lines.dat", "screen.ans", "NUL")); },
       both_finished, 0, "", {{"screen.ans", ansi}}},
  };
  for (const BadInput& c : cases) check(c);
}

// What runs killed an hour ago or more left beside the screens goes with
// the next run; a temporary of a run that may still be writing it, and a
// user's file that only looks like one, stay.
TEST(WindowsProgram, ARunRemovesWhatKilledRunsLeftBesideItsScreens) {
  TempDir dir;
  lay_down_usual_files(dir.path);
  const struct {
    const char* name;
    int minutes_old;
    bool removed;
  } leftovers[] = {
      {".linepik-4242-0123abcd.tmp", 120, true},
      {".linepik-4242-0123abce.tmp", 30, false},
      {"screen.txt.~4242-1.tmp", 120, true},  // as version 2.0 named them
      {"screen.ans.~4242-2.tmp", 120, true},
      {"notes.~4242-3.tmp", 120, false},
  };
  auto expected = dir.contents();
  expected["screen.ans"] = ansi_screen(usual_line);
  expected["screen.txt"] = mono_screen(usual_line);
  for (const auto& leftover : leftovers) {
    dir.write(leftover.name, "left by a killed run");
    make_minutes_old(dir.path / leftover.name, leftover.minutes_old);
    if (!leftover.removed) expected[leftover.name] = "left by a killed run";
  }
  const ProgramRun run = run_linepik(dir.path);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(0u, run.status);
  EXPECT_EQ("", run.err);
  EXPECT_EQ(plain_banner + both_finished, run.out);
  EXPECT_EQ(expected, dir.contents());
}

// A display holding a screen open: hold_open.exe, for some milliseconds or
// until released.
class Holder {
 public:
  Holder(const fs::path& directory, const std::string& name, std::optional<int> milliseconds) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE in_read = nullptr;
    if (!::CreatePipe(&in_read, &in_write_, &inherit, 0)) {
      started_.failure = "hold_open's standard input: CreatePipe failed, error " + std::to_string(::GetLastError());
      return;
    }
    ::SetHandleInformation(in_write_, HANDLE_FLAG_INHERIT, 0);
    std::wstring arguments(name.begin(), name.end());
    if (milliseconds) arguments += L" " + std::to_wstring(*milliseconds);
    started_ = start_program(HOLD_OPEN_BINARY, arguments, directory, in_read);
    ::CloseHandle(in_read);
  }
  ~Holder() {
    release();
    if (started_.ok) {
      if (!ended()) ::TerminateProcess(started_.process.hProcess, 1);
      ::CloseHandle(started_.out);
      if (started_.err != nullptr) ::CloseHandle(started_.err);
      ::CloseHandle(started_.process.hProcess);
      ::CloseHandle(started_.process.hThread);
    }
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  // Waits for its word that it has the file open; if none comes, says
  // what became of it.
  ::testing::AssertionResult holds() {
    if (!started_.ok) return ::testing::AssertionFailure() << started_.failure;
    auto word = std::async(std::launch::async, [out = started_.out] {
      char bytes[64];
      DWORD count = 0;
      return ::ReadFile(out, bytes, sizeof bytes, &count, nullptr) ? std::string(bytes, count) : std::string();
    });
    // Only a hang guard: the word comes at once, or never.
    const bool in_time = word.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!in_time) ::TerminateProcess(started_.process.hProcess, 1);
    const std::string said = word.get();
    if (said.starts_with("open")) return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "the holder said \"" << said << "\"" << (in_time ? "" : " in 60 s");
    release();
    DWORD status = 0;
    if (::WaitForSingleObject(started_.process.hProcess, 60'000) == WAIT_OBJECT_0 &&
        ::GetExitCodeProcess(started_.process.hProcess, &status)) {
      failure << ", ended with status " << status << ", its standard error: \"" << drain(started_.err) << "\"";
      started_.err = nullptr;
    } else {
      failure << " and had not ended 60 s later";
    }
    return failure;
  }
  void release() {
    if (in_write_ != nullptr) ::CloseHandle(in_write_);
    in_write_ = nullptr;
  }
  // Whether it has closed the file and ended well; waits for that.
  ::testing::AssertionResult ended() {
    if (!started_.ok) return ::testing::AssertionFailure() << started_.failure;
    if (::WaitForSingleObject(started_.process.hProcess, 60'000) != WAIT_OBJECT_0) {
      return ::testing::AssertionFailure() << "the holder had not ended 60 s later";
    }
    DWORD status = 1;
    if (!::GetExitCodeProcess(started_.process.hProcess, &status) || status != 0) {
      return ::testing::AssertionFailure() << "the holder ended with status " << status;
    }
    return ::testing::AssertionSuccess();
  }

 private:
  HANDLE in_write_ = nullptr;
  Started started_;
};

// A copy of the file as a display program reads it: with the C library's
// default sharing (reads and writes shared, deletion not), but by a handle
// that the runs this test starts meanwhile do not inherit. Nothing, when
// the open is refused for sharing: a screen is moved into place by a
// handle with the right to delete it, and an open at that instant is
// refused, so a display tries again.
std::optional<std::string> display_copy(const fs::path& name) {
  const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_SHARING_VIOLATION) return std::nullopt;
    return "cannot open: error " + std::to_string(code);
  }
  std::string bytes;
  char block[4096];
  DWORD count = 0;
  while (::ReadFile(file, block, sizeof block, &count, nullptr) && count > 0) bytes.append(block, count);
  ::CloseHandle(file);
  return bytes;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs that overlap in one directory, as on a machine that serves several
// sessions, while a display reads the screens again and again, showing
// each copy a moment: every run puts its screens in place, and every copy
// read is one whole screen.
TEST(WindowsProgram, OverlappingRunsEachPutWholeScreensInPlace) {
  TempDir dir;
  dir.write("LINEPIK.CFG", usual_config);
  std::string ansi = "old ansi screen\r\n";
  std::string mono = "old mono screen\r\n";
  dir.write("screen.ans", ansi);
  dir.write("screen.txt", mono);
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    const std::string line = "Line " + std::to_string(round);
    dir.write("lines.dat", line + "\r\n");
    const std::string new_ansi = ansi_screen(std::string(36, ' ') + line);
    const std::string new_mono = mono_screen(std::string(36, ' ') + line);

    std::atomic<bool> running = true;
    std::vector<std::string> torn;
    int copies = 0;
    int refused = 0;
    std::thread display([&] {
      do {
        for (const auto& [name, before, after] : {std::tuple{"screen.ans", ansi, new_ansi}, {"screen.txt", mono, new_mono}}) {
          const std::optional<std::string> copy = display_copy(dir.path / name);
          if (!copy) {
            ++refused;
            continue;
          }
          if (copy != before && copy != after) torn.push_back(*copy);
          ++copies;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      } while (running);
    });
    std::vector<ProgramRun> runs(30);
    std::vector<std::thread> starters;
    starters.reserve(runs.size());
    for (ProgramRun& run : runs) starters.emplace_back([&] { run = run_linepik(dir.path); });
    for (std::thread& starter : starters) starter.join();
    running = false;
    display.join();

    int failed = 0;
    std::string first_failure;  // what the first run that failed said
    for (const ProgramRun& run : runs) {
      if (run.timed_out || run.status != 0 || !run.err.empty() || run.out != plain_banner + both_finished) {
        if (failed++ == 0) {
          first_failure = "status " + std::to_string(run.status) + (run.timed_out ? ", timed out" : "") +
                          "\nstandard error: " + run.err + "\nstandard output after the banner: " +
                          (run.out.starts_with(plain_banner) ? run.out.substr(plain_banner.size()) : run.out);
        }
      }
    }
    EXPECT_EQ(0, failed) << first_failure;
    EXPECT_TRUE(torn.empty()) << torn.size() << " of " << copies << " copies torn, the first: " << torn.front();
    std::cout << "round " << round << ": " << copies << " copies read whole, " << refused
              << " opens refused for sharing\n";
    const std::map<std::string, std::string> left{
        {"LINEPIK.CFG", usual_config}, {"lines.dat", line + "\r\n"}, {"screen.ans", new_ansi}, {"screen.txt", new_mono}};
    EXPECT_EQ(left, dir.contents());
    ansi = new_ansi;
    mono = new_mono;
  }
}

// The usual directory with its ANSI screen in a folder, written by the
// name "screens\screen.ans".
void arrange_screen_in_folder(const TempDir& dir) {
  fs::create_directory(dir.path / "screens");
  write_config(dir.path, config("lines.dat", "screens\\screen.ans", "screen.txt"));
  dir.write("lines.dat", "A line\r\n");
  dir.write("screens/screen.ans", "old ansi screen\r\n");
  dir.write("screen.txt", "old mono screen\r\n");
}

TEST(WindowsProgram, RunWaitsForADisplayHoldingTheScreen) {
  TempDir dir;
  arrange_screen_in_folder(dir);
  Holder display(dir.path, "screens\\screen.ans", 3000);
  ASSERT_TRUE(display.holds());
  const auto start = std::chrono::steady_clock::now();
  const ProgramRun run = run_linepik(dir.path);
  std::cout << "run ended " << seconds_since(start) << " s after the display had the screen open\n";
  EXPECT_TRUE(display.ended());
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(0u, run.status);
  EXPECT_EQ("", run.err);
  EXPECT_EQ(plain_banner + both_finished, run.out);
  EXPECT_EQ(ansi_screen(usual_line), dir.read("screens/screen.ans"));
  EXPECT_EQ(mono_screen(usual_line), dir.read("screen.txt"));
  EXPECT_EQ(std::vector<fs::path>{dir.path / "screens" / "screen.ans"},
            std::vector<fs::path>(fs::directory_iterator(dir.path / "screens"), {}));
}

// Past the bound the run gives up: the old screen stays, no temporary is
// left, and the cause names the holder, with the name as it was written.
TEST(WindowsProgram, RunGivesUpOnADisplayHoldingTheScreenPastTheBound) {
  TempDir dir;
  arrange_screen_in_folder(dir);
  const auto before = dir.contents();
  Holder display(dir.path, "screens\\screen.ans", std::nullopt);
  ASSERT_TRUE(display.holds());
  const auto start = std::chrono::steady_clock::now();
  const ProgramRun run = run_linepik(dir.path);
  const double waited = seconds_since(start);
  std::cout << "run ended " << waited << " s after the display had the screen open\n";
  display.release();
  EXPECT_TRUE(display.ended());
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(1u, run.status);
  EXPECT_EQ("linepik: cannot save ANSI screen file screens\\screen.ans: another program held it open for 10 s\n",
            run.err);
  EXPECT_EQ(plain_banner + data_failure, run.out);
  EXPECT_GE(waited, 10.0);
  EXPECT_EQ(before, dir.contents());
}

// linepik-check.exe in `dir`, laid out for case `c`, with the case's
// arguments: its report and status as the case says, nothing written there.
void expect_checked(const CheckCase& c, const TempDir& dir) {
  const auto before = dir.contents();
  std::wstring command;
  for (const std::string& argument : c.arguments) {
    command += L" \"" + std::wstring(argument.begin(), argument.end()) + L"\"";
  }
  const ProgramRun run = run_linepik(dir.path, LINEPIK_CHECK_BINARY, command);
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(static_cast<DWORD>(c.status), run.status) << run.err;
  expect_reported(c, run.out, run.err);
  EXPECT_EQ(before, dir.contents()) << "the check wrote in the directory";
}

// A task's XML as Windows writes it (UTF-16 little-endian with its mark)
// from ASCII, and back.
std::string utf16_of(const std::string& ascii) {
  std::string bytes = "\xff\xfe";
  for (const char c : ascii) bytes += {c, '\0'};
  return bytes;
}

std::string ascii_of(const std::string& utf16) {
  std::string ascii;
  for (std::size_t k = 2; k + 1 < utf16.size(); k += 2) ascii += utf16[k];
  return ascii;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The task the README's schtasks line makes, read by XmlLite from its
// UTF-16, running the shipped linepik-task.cmd set to this test's folder
// and program: no error, and the warning that LOCAL SERVICE's rights are
// not the checker's to take. A document that is not well-formed is an
// error of XmlLite's.
TEST(WindowsCheckProgram, TheReadmesTaskThroughXmlLite) {
  TempDir dir;
  fs::create_directories(dir.path / "screens");
  fs::copy(beside_this_test("examples"), dir.path / "screens", fs::copy_options::recursive);
  std::ifstream script_in(beside_this_test("schedules/linepik-task.cmd"), std::ios::binary);
  std::string script(std::istreambuf_iterator<char>(script_in), {});
  script = replaced(script, "set \"SCREENS=C:\\Screens\"", "set \"SCREENS=" + (dir.path / "screens").string() + "\"");
  script = replaced(script, "set \"LINEPIK=C:\\linepik\\linepik.exe\"",
                    "set \"LINEPIK=" + beside_this_test(LINEPIK_BINARY).string() + "\"");
  dir.write("linepik-task.cmd", script);
  std::ifstream task_in(beside_this_test("schedules/readme-task.xml"), std::ios::binary);
  const std::string task = ascii_of(std::string(std::istreambuf_iterator<char>(task_in), {}));
  dir.write("task.xml", utf16_of(replaced(task, "@TASKDIR@/linepik-task.cmd", (dir.path / "linepik-task.cmd").string())));
  ProgramRun run = run_linepik(dir.path, LINEPIK_CHECK_BINARY, L" --schedule task.xml");
  EXPECT_EQ(0u, run.status) << run.err;
  const std::size_t run_at = script.find("\"%LINEPIK%\"");
  const auto line = 1 + std::count(script.begin(), script.begin() + static_cast<std::ptrdiff_t>(run_at), '\n');
  EXPECT_NE(std::string::npos, run.err.find("linepik-task.cmd:" + std::to_string(line) + ": warning: the folder "));
  EXPECT_NE(std::string::npos, run.err.find(" was checked as the current user, not as the task's user LOCAL SERVICE"));
  EXPECT_TRUE(run.err.ends_with("\nlinepik-check: no error, 1 warning: a run succeeds, but see the warnings\n")) << run.err;

  dir.write("broken.xml", utf16_of(replaced(task, "</Actions>", "</Action>")));
  run = run_linepik(dir.path, LINEPIK_CHECK_BINARY, L" --schedule broken.xml");
  EXPECT_EQ(1u, run.status);
  EXPECT_TRUE(run.err.starts_with("broken.xml: error: is no task Task Scheduler reads: XmlLite found the document not "
                                  "well-formed"))
      << run.err;
}

// linepik-check.exe on the table of fixtures the POSIX build runs.
TEST(WindowsCheckProgram, EveryFixtureOfTheTable) {
  for (const CheckCase& c : check_cases()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const std::string& name : c.directories) fs::create_directories(dir.path / name);
    for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
    expect_checked(c, dir);
  }
}

// Screens a run cannot keep on Windows: a device name takes the screen in
// place (NUL) or fails the run (a device that is not there), and a name
// too long for Windows fails it.
TEST(WindowsCheckProgram, ScreensARunCannotKeep) {
  const auto screens_cfg = [](const std::string& ansi, const std::string& mono) {
    return cfg({"T", "LINES.DAT", ansi, mono, "", "R", "red", "red"});
  };
  const std::string long_name(256, 'n');
  const CheckCase cases[] = {
      {"NUL with an extension", {{"LINEPIK.CFG", screens_cfg("nul.ans", "")}, {"LINES.DAT", "one\r\n"}}, {}, {},
       {"LINEPIK.CFG:3: warning: value 3 (ANSI screen file) nul.ans is the device nul: a run writes the screen into "
        "it in place and keeps no file",
        summary(0, 1)},
       "", 0},
      {"a device that is not there", {{"LINEPIK.CFG", screens_cfg("S.ANS", "COM9")}, {"LINES.DAT", "one\r\n"}}, {},
       {},
       {"LINEPIK.CFG:4: error: value 4 (MONO screen file) COM9 names the device COM9, which cannot be opened "
        "({reason}): a run fails on it; name a file for the screen",
        summary(1, 0)},
       "", 1},
      {"a name too long", {{"LINEPIK.CFG", screens_cfg(long_name, "")}, {"LINES.DAT", "one\r\n"}}, {}, {},
       {"LINEPIK.CFG:3: error: value 3 (ANSI screen file) " + long_name +
            " does not fit Windows' limits: its name in its folder is 256 characters long, more than 255: a run fails "
            "on it; name a file for the screen",
        summary(1, 0)},
       "", 1},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
    expect_checked(c, dir);
  }
}

}  // namespace
}  // namespace linepik::testing
