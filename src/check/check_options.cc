/*
 * Turns the words of the command line into a CheckOptions, and holds the usage and help texts that
 * describe those words. The parser walks the words once, storing what each asks for, and only then
 * tests which options go together, so those tests do not depend on the order of the words. Times
 * of day are read by one function and written back in a single fixed form for messages. Errors are
 * handed back as text; nothing here prints or ends the program.
 */
#include "check/check_options.h"

#include <cstdio>

namespace linepik {

// Ends without a newline, so whoever prints it adds one, as check_help does.
const std::string_view check_usage = "usage: linepik-check [--show] [--at HH:MM:SS.hh] [--spread FROM TO] [DIR]\n"
    "       linepik-check --fix [--dry-run] [--translit] [--from=cp1252] [DIR]\n"
    "       linepik-check --format=json [DIR]\n"
    "       linepik-check [--format=json] --schedule FILE";

// Opens with check_usage so that the call forms are worded once; the option descriptions below it
// have to be kept in step with parse_check_options by hand.
std::string check_help() {
  return std::string(check_usage) +
         "\n"
         "Checks LINEPIK.CFG in DIR (the current directory by default) and its data file\n"
         "as a run would read them, writing nothing. The report, every error and warning\n"
         "as FILE:LINE: TEXT and the summary, goes to standard error: to page it,\n"
         "linepik-check 2>&1 | less.\n"
         "\n"
         "  --format=json      the report as one JSON document on standard output, also\n"
         "                     when the check cannot run\n"
         "  --format=plain     the report as lines on standard error (the default)\n"
         "  --fix              convert LINEPIK.CFG and the data file to code page 437\n"
         "                     with CR LF first, in place, each original kept as\n"
         "                     NAME.orig; nothing is written if a character has no form\n"
         "  --dry-run          (--fix) say line by line what would change; write nothing\n"
         "  --translit         (--fix) write each character the code page lacks as its\n"
         "                     nearest form (a curly quote as \", a dash as -), listed\n"
         "  --from=cp1252      (--fix) read one-byte files as Windows-1252\n"
         "  --show             print the two screens a run would write now\n"
         "  --at HH:MM:SS.hh   the line a run started at that time of day draws\n"
         "  --spread FROM TO   the distinct lines drawn by runs started at every hundredth\n"
         "                     of a second from FROM to TO\n"
         "  --schedule FILE    check the job in FILE (a crontab or a line of one, a\n"
         "                     systemd timer or service, a Windows task's XML or its\n"
         "                     script; - reads standard input) and the folder it\n"
         "                     runs in, as its user\n"
         "  Times of day are HH:MM, HH:MM:SS or HH:MM:SS.hh.\n"
         "  --help             this text\n"
         "  --version          the version\n"
         "\n"
         "Exit status: 0 no error (warnings allowed), 1 an error (a run would fail),\n"
         "2 the check could not run (a usage error, a DIR that is no directory, a FILE\n"
         "that cannot be read) or its report or previews could not be written whole.\n";
}

// The length alone picks the form: 5, 8 or 11 characters. "07:05" gives 7, 5, 0, 0; "7:05" is
// refused for its length of 4 and "24:00" because hours end at 23.
std::optional<TimeOfDay> parse_time_of_day(std::string_view text) {
  // Digits are compared one by one, so a sign or a space in a field is refused, which a library
  // number parser might let through.
  const auto two_digits = [&](std::size_t at, int most) -> std::optional<int> {
    if (at + 2 > text.size() || text[at] < '0' || text[at] > '9' || text[at + 1] < '0' || text[at + 1] > '9') {
      return std::nullopt;
    }
    const int value = (text[at] - '0') * 10 + (text[at + 1] - '0');
    if (value > most) return std::nullopt;
    return value;
  };
  if (text.size() != 5 && text.size() != 8 && text.size() != 11) return std::nullopt;
  // The length test above must come first: it keeps each index read here within the text.
  if (text[2] != ':' || (text.size() > 5 && text[5] != ':') || (text.size() == 11 && text[8] != '.')) {
    return std::nullopt;
  }
  const auto hours = two_digits(0, 23);
  const auto minutes = two_digits(3, 59);
  // A part left out counts as 0, while a part that is there but malformed is nullopt; the test
  // below relies on that difference.
  const auto seconds = text.size() > 5 ? two_digits(6, 59) : std::optional<int>(0);
  const auto hundredths = text.size() == 11 ? two_digits(9, 99) : std::optional<int>(0);
  if (!hours || !minutes || !seconds || !hundredths) return std::nullopt;
  return TimeOfDay{*hours, *minutes, *seconds, *hundredths};
}

std::string time_text(const TimeOfDay& time) {
  char text[16];
  // For a valid time the remainders change nothing. They bound the width: even -99 takes three
  // characters, so four fields, three separators and the closing zero come to at most 16, the size
  // of the buffer.
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", time.hours % 100, time.minutes % 100, time.seconds % 100,
                time.hundredths % 100);
  return text;
}

// Stops at the first wrong word and leaves the options read so far in place. The caller uses this:
// a --format=json that came before the wrong word still gets its answer as JSON.
bool parse_check_options(const std::vector<std::string>& arguments, CheckOptions& options, std::string& error) {
  // Kept beside options.directory because the default "." cannot be told from a "." the user gave,
  // and a second directory or one beside --schedule is an error.
  bool directory_given = false;
  bool options_ended = false;
  // Takes the word after the option as its value and moves k onto it, so the main loop goes on
  // behind it. --spread calls this twice in a row, for FROM and then TO.
  const auto time_argument = [&](std::size_t& k, const std::string& option) -> std::optional<TimeOfDay> {
    if (k + 1 >= arguments.size()) {
      error = option + " needs a time of day, HH:MM, HH:MM:SS or HH:MM:SS.hh";
      return std::nullopt;
    }
    const auto time = parse_time_of_day(arguments[++k]);
    if (!time) error = option + ": \"" + arguments[k] + "\" is no time of day of the form HH:MM, HH:MM:SS or HH:MM:SS.hh";
    return time;
  };
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const std::string& argument = arguments[k];
    // A lone "-" is taken as a directory name, and so is each word after "--", which lets a folder
    // whose name starts with a dash be given.
    if (!options_ended && argument.starts_with("-") && argument != "-") {
      if (argument == "--") {
        options_ended = true;
      } else if (argument == "--help" || argument == "-h") {
        options.help = true;
      } else if (argument == "--version") {
        options.version = true;
      } else if (argument == "--format=json" || argument == "--format=plain") {
        // The last --format given wins.
        options.json = argument == "--format=json";
      } else if (argument == "--fix") {
        options.fix = true;
      } else if (argument == "--dry-run") {
        options.dry_run = true;
      } else if (argument == "--translit") {
        options.translit = true;
      } else if (argument == "--from=cp1252") {
        options.from_cp1252 = true;
      } else if (argument == "--show") {
        options.show = true;
      } else if (argument == "--at") {
        options.at = time_argument(k, argument);
        if (!options.at) return false;
      } else if (argument == "--schedule") {
        if (k + 1 >= arguments.size()) {
          error = "--schedule needs a file, or - for standard input";
          return false;
        }
        // The next word is taken as it stands, even with a leading dash, so that "-" for standard
        // input gets through.
        options.schedule = arguments[++k];
      } else if (argument == "--spread") {
        options.spread_from = time_argument(k, argument);
        if (!options.spread_from) return false;
        options.spread_to = time_argument(k, argument);
        if (!options.spread_to) return false;
        // Both times are taken within one day, so 23:59 to 00:01 is refused rather than read as
        // crossing midnight. Equal times are allowed.
        if (hundredths_of_day(*options.spread_to) < hundredths_of_day(*options.spread_from)) {
          error = "--spread: " + time_text(*options.spread_to) + " comes before " + time_text(*options.spread_from);
          return false;
        }
      } else {
        error = "unknown option \"" + argument + "\"";
        return false;
      }
      continue;
    }
    if (directory_given) {
      error = "one directory only, not also \"" + argument + "\"";
      return false;
    }
    options.directory = argument;
    directory_given = true;
  }
  // A schedule names the folders it checks.
  if (options.schedule && (directory_given || options.show || options.at || options.spread_from)) {
    error = "--schedule checks the folders the job names, with no DIR, --show, --at or --spread";
    return false;
  }
  // These three only modify --fix. The message names the first of them that was given, in the
  // order --dry-run, --translit, --from=cp1252.
  if (!options.fix && (options.dry_run || options.translit || options.from_cp1252)) {
    error = std::string(options.dry_run ? "--dry-run" : options.translit ? "--translit" : "--from=cp1252") +
            " goes with --fix";
    return false;
  }
  if (options.json && options.fix) {
    error = "--format=json gives the report alone, not with --fix";
    return false;
  }
  if (options.schedule && options.fix) {
    error = "--fix converts the files of one folder, not with --schedule";
    return false;
  }
  // A machine reads standard output as one document: no preview beside it.
  if (options.json && (options.show || options.at || options.spread_from)) {
    error = "--format=json gives the report alone, not with --show, --at or --spread";
    return false;
  }
  return true;
}

}  // namespace linepik
