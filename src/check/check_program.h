#pragma once

#include <functional>
#include <string>
#include <vector>

#include "check/check_files.h"
#include "check/check_options.h"
#include "check/schedule_check.h"
#include "common/platform.h"
#include "common/unicode_data.h"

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
  // How the findings tell the user to convert a file here.
  ConversionAdvice (*advice)(const std::string& directory);
  // What the system tells of LINEPIK.CFG in the current directory; none
  // where it tells nothing.
  std::function<ConfigFacts()> config_facts = nullptr;
  // What --schedule reads and checks with; none where it is not built.
  const ScheduleSeam* schedule = nullptr;
  // Unicode's data, for --fix; none where the program is built without.
  const UnicodeData* unicode = nullptr;
};

// The exit statuses. Not run is a usage error, a DIR that cannot be
// entered, a check that could not go on, or a report or preview that
// could not be written whole.
inline constexpr int check_clean = 0;
inline constexpr int check_found_error = 1;
inline constexpr int check_not_run = 2;

// The whole program after its platform's start: the options, the check,
// the report on standard error, the previews on standard output; with
// --format=json the report, or why there is none, as one JSON document on
// standard output. Returns the exit status.
int check_program(const std::vector<std::string>& arguments, const std::string& version, const CheckSeam& seam);

// A finding as its report line, without the line end: FILE:LINE: error:
// TEXT, every byte outside printable ASCII escaped. `directory` prefixes
// relative names, so that they open from where the check was started.
std::string finding_line(const Finding& finding, const std::string& directory);

// The last line of the report, without the line end.
std::string summary_line(const CheckResult& result);

// A screen file's bytes for a terminal or a file: code page 437 as UTF-8,
// CR LF as LF, every other control byte shown as its control picture (ESC
// as U+241B), so that no byte of the texts acts on the terminal. The ANSI
// screen's own sequences, which open its lines, are dropped, but for its
// SGR colours when `colours`.
std::string screen_for_display(std::string_view bytes, bool ansi, bool colours);

// A text of code page 437 in UTF-8, its control bytes as control pictures.
std::string visible_text(std::string_view text);

}  // namespace linepik
