#include <windows.h>

#include <string>

#include "run/command_line.h"
#include "run/plain_console.h"
#include "run/run.h"
#include "windows/console_session.h"
#include "windows/win32_console_api.h"
#include "windows/windows_clock.h"
#include "windows/windows_console.h"
#include "windows/windows_files.h"

namespace {

bool is_console(DWORD which) {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(which), &mode) != 0;
}

// The current directory in UTF-8, where a run looks for LINEPIK.CFG;
// empty when the system cannot name it, or there is no memory to: a run
// short of memory still starts.
std::string current_directory() noexcept try {
  const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return {};
  std::wstring wide(size, L'\0');
  const DWORD length = ::GetCurrentDirectoryW(size, wide.data());
  if (length == 0 || length >= size) return {};
  const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(length), text.data(), bytes, nullptr, nullptr);
  return text;
} catch (...) {
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  // A name on a drive without a disk must fail, not wait for someone to
  // close a dialog box.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);

  linepik::WindowsOutput output;
  // Before the console is touched: --help and --version make no run.
  if (const auto status = linepik::answer_without_run(argc, argv, LINEPIK_VERSION, output)) return *status;

  linepik::WindowsFiles files;
  linepik::WindowsClock clock;
  linepik::StandardErrorDiagnostics diagnostics(output);
  const std::string directory = current_directory();
  linepik::RunResult result;
  if (is_console(STD_OUTPUT_HANDLE)) {
    const bool keys = is_console(STD_INPUT_HANDLE);
    linepik::Win32ConsoleApi api;
    const linepik::ConsoleSession session(api, keys);
    linepik::WindowsConsole console(api, keys);
    result = linepik::run({console, files, clock, diagnostics, directory});
  } else {
    linepik::PlainConsole console(output);
    result = linepik::run({console, files, clock, diagnostics, directory});
  }
  // Once, after the console is put back: `linepik DIR` reads no DIR.
  linepik::warn_of_ignored_arguments(argc, directory, diagnostics);
  return linepik::exit_status(result);
}
