// linepik-check on Windows: the wide arguments, the directory and the
// console; everything else is the portable checker's.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "check/check_program.h"
#include "windows/windows_unicode.h"
#include "windows/windows_clock.h"
#include "windows/windows_console.h"
#include "windows/schedule_seam.h"
#include "windows/windows_files.h"

namespace {

// With length -1 the size counts the terminating NUL: 1 means an empty string and 0 a failure, and
// both give an empty text. For "ab" the size is 3, and the last resize brings it to 2.
std::string utf8_of(const wchar_t* wide) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string text(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
  text.resize(static_cast<std::size_t>(size - 1));
  return text;
}

// GetConsoleMode succeeds only on a console handle, so a file, a pipe or a missing handle gives
// false.
bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return ::GetConsoleMode(handle, &mode) != 0;
}

// The checker writes UTF-8; the Windows console takes UTF-16 from
// WriteConsoleW, whatever its code page. Files and pipes get the bytes.
class CheckOutput final : public linepik::Output {
 public:
  void write_out(std::string_view bytes) override { write(STD_OUTPUT_HANDLE, bytes, false); }
  void write_err(std::string_view bytes) override { write(STD_ERROR_HANDLE, bytes, true); }
  // A stream may have failed on either route; the console's failure is told first, and an empty
  // string means neither route has one.
  std::string out_failure() const override {
    return console_out_failure_.empty() ? bytes_.out_failure() : console_out_failure_;
  }
  std::string err_failure() const override {
    return console_err_failure_.empty() ? bytes_.err_failure() : console_err_failure_;
  }

 private:
  // The handle is looked up and tested on each call, so output and errors can go different ways,
  // as when only one is redirected.
  void write(DWORD which, std::string_view bytes, bool error) {
    const HANDLE handle = ::GetStdHandle(which);
    if (is_console(handle)) {
      const std::wstring wide = linepik::wide_of_utf8(bytes);
      std::wstring_view left = wide;
      while (!left.empty()) {
        DWORD written = 0;
        // Sent in pieces of at most 16384 UTF-16 units: 40000 units go as 16384, 16384 and 7232
        // when each piece is taken whole.
        const auto size = static_cast<DWORD>(std::min<std::size_t>(left.size(), 1 << 14));
        // Success with nothing written counts as a failure too, or the loop would never end.
        if (!::WriteConsoleW(handle, left.data(), size, &written, nullptr) || written == 0) {
          std::string& failure = error ? console_err_failure_ : console_out_failure_;
          // The first failure is kept, being nearest the cause. The rest of this text is dropped,
          // but later calls still try.
          if (failure.empty()) failure = linepik::windows_reason(::GetLastError());
          return;
        }
        // By what was really written, which may be less than was asked for.
        left.remove_prefix(written);
      }
    } else if (error) {
      bytes_.write_err(bytes);
    } else {
      bytes_.write_out(bytes);
    }
  }
  linepik::WindowsOutput bytes_;
  std::string console_out_failure_;
  std::string console_err_failure_;
};

// Makes `directory` the current one for the whole process, so relative names used later start
// there. On false, `error` holds the system's reason and the current directory is unchanged.
bool enter_directory(const std::string& directory, std::string& error) {
  const std::wstring wide = linepik::wide_of_utf8(directory);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    error = linepik::windows_reason(::GetLastError());
    return false;
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    // The attributes were read without an error, so there is no last error to tell; the reason is
    // named by its code.
    error = linepik::windows_reason(ERROR_DIRECTORY);
    return false;
  }
  if (!::SetCurrentDirectoryW(wide.c_str())) {
    error = linepik::windows_reason(::GetLastError());
    return false;
  }
  return true;
}

// Colours on the console through its escape sequences, for --show; the
// mode it had comes back when the check ends.
class ConsoleColours {
 public:
  // When output is not a console there is no mode to save: both flags stay false and the
  // destructor does nothing.
  ConsoleColours() : handle_(::GetStdHandle(STD_OUTPUT_HANDLE)) {
    if (!::GetConsoleMode(handle_, &mode_)) return;
    held_ = true;
    // Added to the bits already set. A console that does not know the escape sequences refuses the
    // mode, and enabled() stays false.
    enabled_ = ::SetConsoleMode(handle_, mode_ | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  }
  // Goes by held_, not enabled_: what matters is that a mode was saved.
  ~ConsoleColours() {
    if (held_) ::SetConsoleMode(handle_, mode_);
  }
  // A copy would put the mode back when it ended, while the original was still in use.
  ConsoleColours(const ConsoleColours&) = delete;
  ConsoleColours& operator=(const ConsoleColours&) = delete;
  bool enabled() const { return enabled_; }

 private:
  HANDLE handle_;
  DWORD mode_ = 0;
  bool held_ = false;
  bool enabled_ = false;
};

}  // namespace

// Takes no argv: its narrow strings are in the process's code page and can lose characters, so the
// wide command line is split instead.
int main() {
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  int count = 0;
  wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  // From 1, to skip the program's name. If the split fails, words is null and the check runs with
  // no arguments.
  for (int k = 1; words && k < count; ++k) arguments.push_back(utf8_of(words[k]));
  if (words) ::LocalFree(words);

  linepik::WindowsFiles files;
  linepik::WindowsClock clock;
  CheckOutput output;
  // Lives until main returns, so the old mode comes back only after check_program has written its
  // output.
  const ConsoleColours colours;
  const linepik::WindowsUnicode unicode;
  const linepik::ScheduleSeam schedule = linepik::windows_schedule_seam();
  return linepik::check_program(arguments, LINEPIK_VERSION,
                                {files, clock, output, colours.enabled(), enter_directory,
                                 linepik::windows_conversion_advice, nullptr, &schedule, &unicode});
}
