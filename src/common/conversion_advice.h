#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/text.h"

namespace linepik {

// The commands that convert a file on the system where the advice is
// read, for the warnings of a run and the checker's findings alike; each
// is given the file's name as they name it, and names it as they show it.
struct ConversionAdvice {
  std::function<std::string(const std::string& file)> to_crlf;     // CR LF line ends, the bytes kept
  std::function<std::string(const std::string& file)> from_utf8;   // UTF-8 to code page 437
  // UTF-16 to code page 437, `encoding` as utf16_encoding gives it.
  std::function<std::string(const std::string& file, std::string_view encoding)> from_utf16;
  // Where a backslash is a byte of a name, not a separator (POSIX).
  bool backslash_in_names = false;
};

// The name of a file as a report shows it: with `directory` in front of a
// relative name, so that it opens from where the program was started.
std::string shown_name(const Text& file, const std::string& directory);

// linepik-check --fix, given `directory` where it is not the current one,
// quoted for a POSIX shell; a backslash is a byte of a name there.
ConversionAdvice posix_conversion_advice(const std::string& directory);
// The same, quoted for cmd and PowerShell.
ConversionAdvice windows_conversion_advice(const std::string& directory);
// The one of the two for the system this program is built for, for a run's
// warnings, whose files are in the current directory.
ConversionAdvice built_for_conversion_advice();

}  // namespace linepik
