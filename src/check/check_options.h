#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform.h"

namespace linepik {

// What linepik-check was asked to do. The check itself always runs; the
// previews follow it when it found no error.
struct CheckOptions {
  bool help = false;
  bool version = false;
  std::string directory = ".";  // where LINEPIK.CFG is looked for
  bool show = false;                   // the two screens a run would write now
  std::optional<TimeOfDay> at;         // the line a run started then draws
  std::optional<TimeOfDay> spread_from;  // the lines runs started between two times draw
  std::optional<TimeOfDay> spread_to;
  bool json = false;  // the report as one JSON document on standard output, alone
  std::optional<std::string> schedule;  // a job's schedule to check, with its folder; "-" standard input
  // LINEPIK.CFG and its data file converted to code page 437 with CR LF
  // before the check (check/fix_command.h).
  bool fix = false;
  bool dry_run = false;      // what --fix would change, said and not written
  bool translit = false;     // characters code page 437 lacks as their nearest forms
  bool from_cp1252 = false;  // files of one byte a character read as Windows-1252
};

// The options into `options`; false, with the usage error in `error` and
// `options` as far as the words were read, when they are wrong.
bool parse_check_options(const std::vector<std::string>& arguments, CheckOptions& options, std::string& error);

// "HH:MM:SS.hh", "HH:MM:SS" for .00 or "HH:MM" for :00.00: a time of day
// to the hundredth.
std::optional<TimeOfDay> parse_time_of_day(std::string_view text);

// The time as "HH:MM:SS.hh".
std::string time_text(const TimeOfDay& time);

// How to call it: two lines, the report with its previews and the JSON
// report, which goes alone.
extern const std::string_view check_usage;

// What --help prints.
std::string check_help();

}  // namespace linepik
