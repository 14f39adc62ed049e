#include <windows.h>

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

int main() {
  // A name on a drive without a disk must fail, not wait for someone to
  // close a dialog box.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);

  linepik::WindowsFiles files;
  linepik::WindowsClock clock;
  linepik::WindowsOutput output;
  linepik::StandardErrorDiagnostics diagnostics(output);
  if (is_console(STD_OUTPUT_HANDLE)) {
    const bool keys = is_console(STD_INPUT_HANDLE);
    linepik::Win32ConsoleApi api;
    const linepik::ConsoleSession session(api, keys);
    linepik::WindowsConsole console(api, keys);
    linepik::run({console, files, clock, diagnostics});
  } else {
    linepik::PlainConsole console(output);
    linepik::run({console, files, clock, diagnostics});
  }
  return 0;
}
