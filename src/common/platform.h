#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/text.h"

namespace linepik {

// The platform seam: records of functions that the POSIX layer and the test
// fakes fill in alike. Nothing above this seam touches the system directly.

// The console is only ever written to. Colours are indexes of the
// 16-colour text palette.
struct Console {
  std::function<void()> enter_text_mode;
  // Sets the foreground, and the background too when one is given.
  std::function<void(int foreground, std::optional<int> background)> set_colour;
  std::function<void()> clear_screen;
  // Writes code page 437 bytes at the cursor.
  std::function<void(std::string_view text)> write_text;
  std::function<void()> end_line;
  // Waits that many seconds, or until a key is pressed; never reads the key.
  std::function<void(int seconds)> pause_seconds;
};

using FileId = int;

struct Files {
  // Opens an existing file for reading; nullopt when the system refuses.
  std::function<std::optional<FileId>(const Text& name)> open_for_reading;
  // Creates the file, or empties an existing one; nullopt when refused.
  std::function<std::optional<FileId>(const Text& name)> create_for_writing;
  // Reads up to `size` bytes: the count, 0 at the end of the file, nullopt
  // on a read error.
  std::function<std::optional<std::size_t>(FileId, char* into, std::size_t size)> read;
  // Writes every byte, or returns false.
  std::function<bool(FileId, std::string_view bytes)> write;
  // Puts everything written on the disk and closes; false when that fails.
  std::function<bool(FileId)> close;
  // Closes whatever is still open, putting written bytes on the disk first.
  std::function<void()> close_all;
  // The system's words for the last refusal, for diagnostics.
  std::function<std::string()> last_error;
};

struct TimeOfDay {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
};

struct Clock {
  std::function<TimeOfDay()> time_of_day;
};

struct Platform {
  Console console;
  Files files;
  Clock clock;
  // One line naming the real cause of a failure; never on the console.
  std::function<void(std::string_view cause)> diagnose;
};

// A text followed by a line end.
void write_line(const Console& console, std::string_view text);

}  // namespace linepik
