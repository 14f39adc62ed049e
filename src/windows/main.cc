#include <windows.h>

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
  linepik::RunResult result;
  if (is_console(STD_OUTPUT_HANDLE)) {
    const bool keys = is_console(STD_INPUT_HANDLE);
    linepik::Win32ConsoleApi api;
    const linepik::ConsoleSession session(api, keys);
    linepik::WindowsConsole console(api, keys);
    result = linepik::run({console, files, clock, diagnostics});
  } else {
    linepik::PlainConsole console(output);
    result = linepik::run({console, files, clock, diagnostics});
  }
  return linepik::exit_status(result);
}
