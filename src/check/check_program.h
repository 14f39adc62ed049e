#pragma once

#include <functional>
#include <string>
#include <vector>

#include "check/check_files.h"
#include "check/check_options.h"
#include "common/platform.h"

namespace linepik {

// What linepik-check takes from its platform.
struct CheckSeam {
  Files& files;
  Clock& clock;
  Output& output;
  bool output_is_terminal;  // standard output: colours for --show
  // Makes `directory` the current directory; false, with the reason in
  // `error`, when it is no directory that can be entered.
  std::function<bool(const std::string& directory, std::string& error)> enter_directory;
};

// The exit statuses.
inline constexpr int check_clean = 0;
inline constexpr int check_found_error = 1;
inline constexpr int check_usage_error = 2;

// The whole program after its platform's start: the options, the check,
// the report on standard error, the previews on standard output. Returns
// the exit status.
int check_program(const std::vector<std::string>& arguments, const std::string& version, const CheckSeam& seam);

// A finding as its report line, without the line end: FILE:LINE: error:
// TEXT, every byte outside printable ASCII escaped. `directory` prefixes
// relative names, so that they open from where the check was started.
std::string finding_line(const Finding& finding, const std::string& directory);

// The last line of the report, without the line end.
std::string summary_line(const CheckResult& result);

// A screen file's bytes for a terminal or a file: code page 437 as UTF-8,
// CR LF as LF; SGR colour sequences kept only when `colours`, every other
// control sequence dropped, and other control bytes shown escaped.
std::string screen_for_display(std::string_view bytes, bool colours);

// The distinct lines drawn by runs started at every hundredth from `from`
// to `to`, and the starts whose line depends on when the clock moves on.
struct Spread {
  std::size_t starts = 0;
  std::size_t distinct_lines = 0;
  std::size_t undetermined = 0;
};
Spread draw_spread(const TimeOfDay& from, const TimeOfDay& to, std::int16_t line_count);

}  // namespace linepik
