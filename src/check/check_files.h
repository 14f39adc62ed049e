#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform.h"
#include "common/screen_text.h"
#include "config/read_settings.h"

namespace linepik {

enum class Severity { error, warning };

// One finding, for the form FILE:LINE: error: TEXT. Names and texts are
// the bytes of the user's files, escaped only when printed.
struct Finding {
  Severity severity = Severity::error;
  Text file;
  std::size_t line = 0;  // 0 where no line applies
  std::string text;
  // What was found, in words that stay when the text is worded anew
  // ("blank_line", "screen_unfit"): the JSON report's "kind".
  std::string kind = {};
};

// What checking found, and what the previews take from it.
struct CheckResult {
  std::vector<Finding> findings;
  ConfigValues config;
  std::optional<ScreenColours> colours;
  std::optional<ScreenText> title;
  std::int16_t line_count = 0;  // of the data file, once counted without error

  std::size_t count(Severity severity) const;
};

// The commands that convert a file where the user runs the checker, for
// the findings' advice; each is given the file's name as the findings name
// it, and names it as the report shows it.
struct ConversionAdvice {
  std::function<std::string(const std::string& file)> to_crlf;     // CR LF line ends, the bytes kept
  std::function<std::string(const std::string& file)> from_utf8;   // UTF-8 to code page 437
  // UTF-16 to code page 437, `encoding` as utf16_encoding gives it.
  std::function<std::string(const std::string& file, std::string_view encoding)> from_utf16;
  // Where a backslash is a byte of a name, not a separator (POSIX).
  bool backslash_in_names = false;
};

// The name of a file of the check as the report shows it: with
// `directory` in front of a relative name, so that it opens from where the
// check was started.
std::string shown_name(const Text& file, const std::string& directory);

// unix2dos and iconv, which POSIX systems have; a backslash is a byte of a
// name there.
ConversionAdvice posix_conversion_advice(const std::string& directory);
// Windows PowerShell with code page 437: Windows has neither.
ConversionAdvice windows_conversion_advice(const std::string& directory);

// LINEPIK.CFG as the checker's own system sees it, beside what a run
// makes of it.
struct ConfigFacts {
  bool present = false;     // a file of that name is there, whether a run may read it or not
  std::string other_owner;  // in a check as root: the user it belongs to, when not root
};

// Reads LINEPIK.CFG and its data file through `files` as a run does, and
// asks whether each screen could be written, writing nothing. Every
// finding is kept, in the order a run would meet them; a failure that
// leaves nothing further to read ends the check there.
CheckResult check_files(Files& files, const ConversionAdvice& advice, const ConfigFacts& config = {});

}  // namespace linepik
