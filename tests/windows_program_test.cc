// linepik.exe run whole, as a scheduler would start it: in a directory of
// its own, standard output and error to pipes, standard input from NUL.
// What it writes must be what the POSIX build writes for the same files.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <thread>

#include "support/bad_inputs.h"
#include "support/expected_output.h"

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

ProgramRun run_linepik(const fs::path& directory) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE out_read, out_write, err_read, err_write;
  ProgramRun run;
  if (!::CreatePipe(&out_read, &out_write, &inherit, 0) || !::CreatePipe(&err_read, &err_write, &inherit, 0)) {
    return run;
  }
  ::SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
  const HANDLE null = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = null;
  start.hStdOutput = out_write;
  start.hStdError = err_write;
  const std::wstring program = beside_this_test(LINEPIK_BINARY).wstring();
  std::wstring command = L"\"" + program + L"\" ignored-argument";
  PROCESS_INFORMATION process{};
  const bool started = ::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                        nullptr, directory.wstring().c_str(), &start, &process);
  ::CloseHandle(out_write);
  ::CloseHandle(err_write);
  ::CloseHandle(null);
  if (!started) {
    ::CloseHandle(out_read);
    ::CloseHandle(err_read);
    return run;
  }
  std::thread err_reader([&] { run.err = drain(err_read); });
  std::thread out_reader([&] { run.out = drain(out_read); });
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
  EXPECT_EQ(0u, run.status);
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
  EXPECT_EQ(expected, dir.contents());
}

TEST(WindowsProgram, WritesWhatThePosixBuildWrites) {
  for (const BadInput& c : bad_inputs_of_every_platform()) check(c);
}

// Devices and names as only Windows has them.
TEST(WindowsProgram, WindowsNames) {
  const std::string ansi = ansi_screen(usual_line);
  const std::string mono = mono_screen(usual_line);
  const BadInput cases[] = {
      {"data file a device", [](const fs::path& d) { write_config(d, config("NUL", "screen.ans", "screen.txt")); },
       data_failure, {}},
      {"a data file named in code page 437",
       [](const fs::path& d) {
         fs::rename(d / "lines.dat", d / L"\u00e9t\u0398.dat");
         write_config(d, config("\x82t\xE9.dat", "screen.ans", "screen.txt"));
       },
       both_finished, {{"screen.ans", ansi}, {"screen.txt", mono}}},
      {"ANSI screen in a missing folder, by backslash",
       [](const fs::path& d) { write_config(d, config("lines.dat", "missing\\screen.ans", "screen.txt")); },
       data_failure, {}},
      {"MONO screen on NUL", [](const fs::path& d) { write_config(d, config("lines.dat", "screen.ans", "NUL")); },
       both_finished, {{"screen.ans", ansi}}},
  };
  for (const BadInput& c : cases) check(c);
}

}  // namespace
}  // namespace linepik::testing
