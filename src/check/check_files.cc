/*
 * Checks LINEPIK.CFG and the data file it names for what would make a run fail or show wrongly,
 * and collects every result as a finding instead of stopping at the first. check_files reads the
 * config first, because all later checks take names, settings and line numbers from it; how many
 * values were read decides which of them can go ahead. Failures in the reading code arrive as
 * StageError, and each check turns them into a finding with a line and advice. All checks append
 * through one Findings object to the vector inside the CheckResult, so the order of calls is the
 * order of the report.
 */
#include "check/check_files.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string_view>

#include "check/day_draws.h"
#include "choice/data_file.h"
#include "choice/line_count.h"
#include "choice/line_scan.h"
#include "common/failure.h"
#include "common/text_checks.h"
#include "config/colour.h"
#include "config/screen_inputs.h"
#include "screens/prepare_text.h"

namespace linepik {
namespace {

// Lines of the data file listed one by one for each kind of warning; the
// rest are counted in one more finding.
constexpr std::size_t listed_lines = 10;

const Text config_name(config_file_name);

// Takes an unsigned byte, so both halves index the digits from 0 to 15: 0x1b gives '1' and 'b'.
std::string hex_byte(unsigned char byte) {
  static constexpr char digits[] = "0123456789abcdef";
  return std::string("0x") + digits[byte >> 4] + digits[byte & 0xf];
}

// Names the three control bytes a reader is likely to know; another, such as 0x07, becomes "the
// control byte 0x07".
std::string control_name(unsigned char byte) {
  if (byte == 0x1b) return "ESC (0x1b)";
  if (byte == '\t') return "TAB (0x09)";
  if (byte == 0x7f) return "DEL (0x7f)";
  return "the control byte " + hex_byte(byte);
}

// Keeps references to the vector and to the advice, so both must outlive it. It does no sorting or
// merging: findings stay in the order they were added.
class Findings {
 public:
  Findings(std::vector<Finding>& into, const ConversionAdvice& conversion) : advice(conversion), into_(into) {}
  void add(std::string_view kind, Severity severity, const Text& file, std::size_t line, std::string text) {
    into_.push_back({severity, file, line, std::move(text), std::string(kind)});
  }
  void error(std::string_view kind, const Text& file, std::size_t line, std::string text) {
    add(kind, Severity::error, file, line, std::move(text));
  }
  void warning(std::string_view kind, const Text& file, std::size_t line, std::string text) {
    add(kind, Severity::warning, file, line, std::move(text));
  }
  const ConversionAdvice& advice;

 private:
  std::vector<Finding>& into_;
};

// Lines of one kind: the first few by number, then how many more, with
// `tail` saying what they do together, given the day's starts that draw
// the lines not listed.
class LineList {
 public:
  // The file name and the kind are not copied, and the destructor still uses them, so both must
  // outlive the list.
  LineList(Findings& findings, std::string_view kind, Severity severity, const Text& file, std::string what,
           std::function<std::string(std::size_t starts)> tail = {})
      : findings_(findings),
        kind_(kind),
        severity_(severity),
        file_(file),
        what_(std::move(what)),
        tail_(std::move(tail)) {}
  // Counts before comparing, so the tenth line is still listed and the eleventh is the first that
  // is only counted.
  void add(std::size_t line, const std::string& text, std::size_t starts = 0) {
    if (++count_ <= listed_lines) {
      findings_.add(kind_, severity_, file_, line, text);
    } else {
      // Starts of listed lines are left out, since their own findings already give them; the
      // closing finding speaks of the rest alone.
      unlisted_starts_ += starts;
    }
    last_ = line;
  }
  // The closing finding is made when the list goes out of scope, also when a read error throws
  // midway. With 13 lines, ten are listed and the finding on the thirteenth says "3 more lines up
  // to this one".
  ~LineList() {
    if (count_ > listed_lines) {
      findings_.add(kind_, severity_, file_, last_,
                    std::to_string(count_ - listed_lines) + " more lines up to this one " + what_ +
                        ", not listed one by one" + (tail_ ? tail_(unlisted_starts_) : ""));
    }
  }
  // A copy would have its own destructor and report the same remaining lines a second time.
  LineList(const LineList&) = delete;
  LineList& operator=(const LineList&) = delete;

 private:
  Findings& findings_;
  std::string_view kind_;
  Severity severity_;
  const Text& file_;
  std::string what_;
  std::function<std::string(std::size_t)> tail_;
  std::size_t count_ = 0;
  std::size_t last_ = 0;
  std::size_t unlisted_starts_ = 0;
};

// The share of the day's starts, to a tenth of a per cent; a share too
// small for that is said to be so, not rounded to none.
std::string share_of_day(std::size_t starts, std::size_t of) {
  // `of` must not be zero. Below 0.05 the one decimal would print as 0.0: 3 starts in 10,000 are
  // 0.03 per cent and give "less than 0.1 %", while 1 in 1,000 gives "0.1 %".
  const double per_cent = 100.0 * static_cast<double>(starts) / static_cast<double>(of);
  if (per_cent < 0.05) return "less than 0.1 %";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %%", per_cent);
  return text;
}

// The encoding of a file saved as UTF-16, from its first bytes; nullopt
// for any other, or one that cannot be read.
std::optional<std::string_view> file_utf16(Files& files, const Text& name) {
  // The cause is dropped here, because a config that cannot be opened is reported by the read that
  // follows.
  std::string error;
  const auto file = files.open_for_reading(name, error);
  if (!file) return std::nullopt;
  return utf16_encoding_of(*file);
}

// A file saved as UTF-16 is said to be, first: what else is found in it
// follows from that. True when it is: the advice for its LFs would not
// convert it, and is not given.
bool check_utf16(std::optional<std::string_view> encoding, const Text& name, std::string_view kind,
                 Findings& findings) {
  if (encoding) findings.warning(kind, name, 0, utf16_warning(findings.advice.from_utf16(name, *encoding)));
  return encoding.has_value();
}

// Where a value opened a quote that nothing closed, the rest of the file
// went into it: the line where the quote opened is the mistake.
const ValueSource* open_quote(const ConfigValues& values) {
  // Looks only at values that were really read, and the first open quote wins. The pointer leads
  // into values.sources, which the caller relies on to work out the value's number.
  for (std::size_t k = 0; k < std::min(values.values_read, values.sources.size()); ++k) {
    if (values.sources[k].quote_left_open) return &values.sources[k];
  }
  return nullptr;
}

// read_settings fills result.config in place, so the values read before a failure stay there for
// the later checks. Each failure becomes one error: an open quote first, then a file that did not
// open, then a value too long or values missing.
void check_config_read(Files& files, const ConfigFacts& config, CheckResult& result, Findings& findings) {
  Warnings warnings;
  const bool utf16 = check_utf16(file_utf16(files, config_name), config_name, "config_utf16", findings);
  try {
    read_settings(files, [] {}, warnings, result.config);
  } catch (const StageError& failure) {
    // For missing values the sentence is built again, so that it can carry the command for LF line
    // ends; that command is withheld for a UTF-16 file, which it would not convert.
    const ConfigValues& values = result.config;
    const std::string error =
        failure.kind == CauseKind::values_missing
            ? values_missing(values.values_read, values.lone_lf_dropped && !utf16, findings.advice.to_crlf(config_name))
            : failure.what();
    // An open quote is looked for only when values are missing, since it swallows the lines that
    // should have held them.
    if (const ValueSource* quote = failure.kind == CauseKind::values_missing ? open_quote(values) : nullptr) {
      // The distance from the start of the array is the index, and values are numbered from 1: the
      // third source is value 3.
      const std::size_t number = static_cast<std::size_t>(quote - values.sources.data()) + 1;
      findings.error("quote_left_open", config_name, quote->line,
                     config_value_label(number) + " opens a double quote on line " + std::to_string(quote->line) +
                         " that no quote closes: it swallowed the rest of the file, and " + error +
                         "; close the quote on this line");
      return;
    }
    if (!values.opened) {
      // A file that is there but refused has its fix in the cause.
      findings.error("config_unreadable", config_name, 0,
                     error + "; a run shows \"Cannot open LINEPIK.CFG file\"" +
                         (config.present ? ""
                                         : ": make " + config_name + " in this directory, eight values a line each"));
      return;
    }
    const std::string advice = failure.kind == CauseKind::value_too_long ? "; shorten it, or close its quotes"
                                        : "; give it eight values, one a line, in the order of the manual page";
    findings.error(failure.kind == CauseKind::value_too_long ? "value_too_long" : "values_missing", config_name,
                   std::max<std::size_t>(values.last_line, 1), error + advice);
  }
  // Also reached after a failure that did not return above, so a file with too few values can
  // still get this warning.
  if (result.config.lone_lf_dropped && !utf16) {
    findings.warning("config_lf_line_ends", config_name, 0, config_lf_warning(findings.advice.to_crlf(config_name)));
  }
}

// Value 1 and 6 joined, as both screens show them.
void check_title(CheckResult& result, Findings& findings) {
  const ConfigValues& values = result.config;
  const Settings& settings = values.settings;
  const std::size_t line = values.sources[0].line;
  const std::string label = title_label();
  if (const auto mark = title_mark_warning(settings)) findings.warning("byte_order_mark", config_name, 1, *mark);
  Text title;
  try {
    // The title is stored before it is prepared, so its size tells the handler which step threw.
    // Size 0 means the joining failed and a size over the limit means the preparing did, both for
    // length; any size between means the title was blank.
    title = assemble_title(settings.title_left, settings.title_right);
    result.title = prepare_text(title);
  } catch (const StageError&) {
    const bool blank = title.size() > 0 && title.size() <= max_text_length;
    findings.error(blank ? "title_blank" : "title_too_long", config_name, line,
                   blank
                       ? label + " is empty or only spaces; a run fails after the draw: give the title a text"
                       : label + " is longer than " + std::to_string(max_text_length) + " bytes: shorten it");
    return;
  }
  const std::pair<std::string_view, std::optional<std::string>> warnings[] = {
      {"title_too_wide", too_wide_warning(label, result.title->text)},
      {"title_utf8", title_utf8_warning(settings, findings.advice.from_utf8(config_name))},
      {"title_line_break", line_break_warning(label, result.title->text)},
  };
  // A file saved as UTF-16 has its bytes judged no further: the verdict
  // says what they are.
  const bool utf16 = values.utf16.has_value();
  // The title is UTF-8 by chance at most in a file saved as UTF-16, so that warning is skipped;
  // width and line breaks are still reported.
  for (const auto& [kind, warning] : warnings) {
    if (warning && !(utf16 && kind == "title_utf8")) findings.warning(kind, config_name, line, *warning);
  }
  if (const auto byte = utf16 ? std::nullopt : first_control_byte(title, "\r\n")) {
    findings.warning("title_control_byte", config_name, line,
                     "the title holds " + control_name(*byte) + ", which reaches the ANSI screen raw: remove it");
  }
}

// Value 5, which the MONO screen alone shows.
void check_mono_first_line(const CheckResult& result, Findings& findings) {
  // Needs five values read, since it takes the line from the fifth source.
  const ConfigValues& values = result.config;
  if (values.settings.mono_file.empty()) return;
  if (const auto broken = line_break_warning(config_value_label(5), values.settings.mono_first_line)) {
    findings.warning("mono_first_line_break", config_name, values.sources[4].line, *broken);
  }
}

// Needs all eight values. Both names are tried even when the first is bad, so one check reports
// both; result.colours is set only when both are good, which leaves it unset after an error.
void check_colours(CheckResult& result, Findings& findings) {
  const ConfigValues& values = result.config;
  bool good = true;
  for (const std::size_t number : {std::size_t{7}, std::size_t{8}}) {
    const Text& name = config_value(values.settings, number);
    try {
      resolve_colour(name);
    } catch (const StageError&) {
      good = false;
      findings.error("bad_colour", config_name, values.sources[number - 1].line,
                     config_value_label(number) + ": " + no_colour_name(values, number));
    }
  }
  if (good) result.colours = resolve_colours(values);
}

// Whether every line a run can draw is empty or only spaces: then every
// run fails, which one error says.
bool every_line_blank(DataFile& data, std::int16_t lines) {
  std::int64_t blank = 0;
  visit_lines(data, std::min<std::int64_t>(lines, choosable_lines), [&](std::int64_t, const Text& line) {
    if (trimmed(line).empty()) ++blank;
  });
  return blank == std::min<std::int64_t>(lines, choosable_lines);
}

// Line by line through the first lines that a draw can pick, by the line
// rule, for what a run's screens would show wrong.
// A file saved as UTF-16 has its bytes judged no further: the verdict
// says what they are.
void check_data_lines(DataFile& data, const LineCount& count, bool utf16, Findings& findings) {
  const Text& name = data.name;
  const std::int16_t lines = count.lines;
  const auto last = std::min<std::int64_t>(lines, choosable_lines);
  // The count already knows whether it met a blank line, so a file without one is spared this
  // extra pass. When all are blank, the single error replaces a finding for each line.
  if (count.first_blank > 0 && every_line_blank(data, lines)) {
    findings.error("every_line_blank", name, 1,
                   last == 1 ? "line 1, the only line a run can draw, is empty or only spaces: every run fails; give "
                               "it a text"
                             : "every line a run can draw, lines 1 to " + std::to_string(last) +
                                   ", is empty or only spaces: every run fails; give them a text");
    return;
  }
  // A run that draws an empty line fails: how many of the day's starts do,
  // counted once the first such line is met.
  std::optional<StartsDrawing> day;
  // Reads `day` only when starts is above zero, and such a number can only have come from `day`.
  // Zero has its own words, because a clock that moves during the draw may still reach the line.
  const auto started = [&](std::size_t starts, const std::string& what) {
    if (starts == 0) {
      return ": no run started at a hundredth of the day draws " + what +
             " while its clock stands, but a run whose clock moves on during its draw may, and fails";
    }
    return ": runs started in " + share_of_day(starts, day->starts) + " of the day draw " + what + " and fail";
  };
  // Declared after `day` and `started`, because its destructor calls this tail, which uses both;
  // locals are destroyed in reverse order.
  LineList blank(findings, "blank_line", Severity::error, name, "are empty or only spaces", [&](std::size_t starts) {
    return started(starts, "one of them") + "; give them a text or remove them";
  });
  LineList utf8(findings, "line_utf8", Severity::warning, name, "are UTF-8");
  LineList control(findings, "line_control_byte", Severity::warning, name, "hold control bytes");
  LineList wide(findings, "line_too_wide", Severity::warning, name, "are longer than " + std::to_string(centring_width) + " bytes");
  const std::string utf8_advice = findings.advice.from_utf8(name);
  visit_lines(data, last, [&](std::int64_t line_number, const Text& line) {
    const auto number = static_cast<std::size_t>(line_number);
    const auto mark = utf16 ? std::nullopt : line_mark_warning(line_number, line);
    if (mark) findings.warning("byte_order_mark", name, 1, *mark);
    if (trimmed(line).empty()) {
      // The day's draws are worked out only once a blank line turns up, then kept for the others.
      // by_line is indexed by the line number itself, not by one less.
      if (!day) day = draws_of_the_day(lines);
      const std::size_t starts = day->by_line[number];
      blank.add(number, blank_line_message(line_number) + started(starts, "it") + "; give it a text or remove it",
                starts);
      // A blank line is an error already, so it is not judged for width, encoding or control
      // bytes.
      return;
    }
    // Comes before the UTF-16 test on purpose: width is reported for such a file too, while UTF-8
    // and control bytes are not.
    if (const auto too_wide = too_wide_warning(line_label(line_number), line)) wide.add(number, *too_wide);
    if (utf16) return;
    if (const auto in_utf8 = line_utf8_warning(line_number, line, utf8_advice)) utf8.add(number, *in_utf8);
    if (const auto byte = first_control_byte(line, "\r\n")) {
      control.add(number, "line " + std::to_string(number) + " holds " + control_name(*byte) +
                              ", which reaches the ANSI screen raw: remove it");
    }
  });
}

// The line over the limit, found by the same scan.
std::size_t long_line_number(DataFile& data) {
  // No limit and a visitor that does nothing: only the number the scan returns matters. The caller
  // treats 0 as not known and then says "a line".
  const std::int64_t number = visit_lines(data, std::numeric_limits<std::int64_t>::max(), [](std::int64_t, const Text&) {});
  return static_cast<std::size_t>(number);
}

// A name written with Windows' separators, where a backslash is a byte of
// the name: the run takes it as one name in the current directory.
void check_backslash(const ConfigValues& values, std::size_t number, Findings& findings) {
  const Text& name = config_value(values.settings, number);
  // Silent on systems where a backslash separates directories, as the advice tells.
  if (!findings.advice.backslash_in_names || name.find('\\') == Text::npos) return;
  findings.warning("backslash_in_name", config_name, values.sources[number - 1].line,
                   config_value_label(number) + " " + name +
                       " holds a backslash, which on this system is a byte of the name, not a separator: a run " +
                       (number == 2 ? "reads" : "writes") +
                       " the file of that whole name in the current directory; separate directories with /");
}

// Goes from opening to counting to reading line by line, and each step needs the one before, so a
// failure in opening or counting ends the check. Needs two values read.
void check_data(Files& files, CheckResult& result, Findings& findings) {
  const ConfigValues& values = result.config;
  const Text& name = values.settings.data_file;
  const std::size_t config_line = values.sources[1].line;
  // Comes before the opening, so the warning is given even when the file cannot be opened, which a
  // misread separator may explain.
  check_backslash(values, 2, findings);
  DataFile data;
  try {
    data = open_data_file(files, name);
  } catch (const StageError& error) {
    // Reported on the config's line for value 2, since that is where the name has to be changed.
    findings.error("data_unreadable", config_name, config_line,
                   std::string(error.what()) + comma_shift_note(values, 2) +
                       "; a run shows \"Cannot open .DAT file\": name the data file in value 2 (data file)");
    return;
  }
  // From the file held open, as a run reads it: never a second one beside it.
  const bool utf16 = check_utf16(utf16_encoding_of(*data.file), name, "data_utf16", findings);
  LineCount count;
  try {
    count = count_lines(data);
  } catch (const StageError& error) {
    if (error.kind == CauseKind::line_too_long) {
      // The failed count gives no line number here, so the file is scanned again to find it.
      const std::size_t number = long_line_number(data);
      findings.error("line_too_long", name, number,
                     (number > 0 ? "line " + std::to_string(number) : std::string("a line")) + " is longer than " + std::to_string(max_line_length) +
                         " bytes; a run fails on it: break it up");
    } else {
      findings.error("data_read_failed", name, 0, std::string(error.what()) + "; a run fails on it");
    }
    return;
  }
  if (count.lines == 0) {
    findings.error("data_no_line", name, 0, "the file holds no line; a run fails on it: give it a line of text at least");
    return;
  }
  result.line_count = count.lines;
  if (count.lone_lf && !utf16) {
    findings.warning("data_lf_line_ends", name, 0, lone_lf_warning(count, findings.advice.to_crlf(name)));
  }
  // This reads the file again, so it can fail after a good count. Findings made up to then are
  // kept, and the check goes on to the number of lines.
  try {
    check_data_lines(data, count, utf16, findings);
  } catch (const StageError& error) {
    findings.error("data_read_failed", name, 0, std::string(error.what()) + "; a run may fail on it");
  }
  if (const auto many = too_many_lines_warning(count)) findings.warning("too_many_lines", name, choosable_lines + 1, *many);
}

// Needs four values read. The identities of the config and the data file are taken once and each
// screen is compared with both, because a run must not write over what it reads.
void check_screens(Files& files, CheckResult& result, Findings& findings) {
  const ConfigValues& values = result.config;
  const RunInputs inputs{values.identity, files.identity_of(values.settings.data_file)};
  for (const std::size_t number : {std::size_t{3}, std::size_t{4}}) {
    const Text& name = config_value(values.settings, number);
    // An empty name means that screen is not asked for; both being empty is reported by
    // check_files.
    if (name.empty()) continue;
    const std::size_t line = values.sources[number - 1].line;
    const std::string screen = config_value_label(number) + " " + name;
    check_backslash(values, number, findings);
    const std::string over_input = screen_over_input(files, values, number, inputs);
    if (!over_input.empty()) {
      findings.error("screen_is_input", config_name, line,
                     over_input + comma_shift_note(values, number) + "; a run refuses it and fails there");
    }
    // Holds more than a failure's cause: for a device or a descriptor it is the words or number
    // that complete the sentence.
    std::string error;
    // A plain file says nothing. A target a run can write to without keeping an ordinary file is a
    // warning; one where the run fails is an error. With no default, a compiler can point out a
    // new kind of target left unhandled.
    switch (files.check_screen(name, error)) {
      case ScreenTarget::file:
        break;
      case ScreenTarget::device:
        findings.warning("screen_device", config_name, line,
                         std::string(screen)
                             .append(" is ")
                             .append(error)
                             .append(": a run writes the screen into it in place and keeps no file")
                             .append(comma_shift_note(values, number)));
        break;
      case ScreenTarget::in_place:
        findings.warning("screen_in_place", config_name, line,
                         std::string(screen).append(" ").append(error).append(comma_shift_note(values, number)));
        break;
      case ScreenTarget::descriptor:
        findings.warning("screen_descriptor", config_name, line,
                         std::string(screen)
                             .append(" is descriptor ")
                             .append(error)
                             .append(" of the job that starts the run, not the checker's: a run writes the screen to "
                                     "whatever the job holds open there (its output, a log) and keeps no file, and "
                                     "fails if the job has no descriptor ")
                             .append(error)
                             .append(" open for writing")
                             .append(comma_shift_note(values, number)));
        break;
      case ScreenTarget::refused:
        findings.error("screen_refused", config_name, line,
                       std::string(screen)
                           .append(" cannot be written: ")
                           .append(error)
                           .append(comma_shift_note(values, number))
                           .append("; a run fails there: make its directory, or let this user write it"));
        break;
      case ScreenTarget::untrusted:  // the cause gives its own fix, not the user's rights
        findings.error("screen_refused", config_name, line,
                       std::string(screen)
                           .append(" cannot be written: ")
                           .append(error)
                           .append(comma_shift_note(values, number))
                           .append("; a run fails there"));
        break;
      case ScreenTarget::unfit:
        findings.error("screen_unfit", config_name, line,
                       std::string(screen)
                           .append(" ")
                           .append(error)
                           .append(comma_shift_note(values, number))
                           .append("; name a file for the screen"));
        break;
    }
  }
}

}  // namespace

std::size_t CheckResult::count(Severity severity) const {
  return static_cast<std::size_t>(
      std::count_if(findings.begin(), findings.end(), [&](const Finding& f) { return f.severity == severity; }));
}

// The number of values read guards each check, because they index the sources directly. With five
// values the data file, value 5 and the screens are checked, but not the title, which needs six,
// or the colours, which need eight.
CheckResult check_files(Files& files, const ConversionAdvice& advice, const ConfigFacts& config) {
  CheckResult result;
  Findings findings(result.findings, advice);
  check_config_read(files, config, result, findings);
  const std::size_t read = result.config.values_read;
  // With no value read there is no name or line to check further, and the reading has already left
  // its finding.
  if (read == 0) return result;
  const Settings& settings = result.config.settings;
  // Values 3 and 4 must both have been read before the config can be said to name no screen: an
  // absent value 4 is not an empty one.
  if (read >= 4) {
    try {
      check_screen_files(settings);
    } catch (const StageError& error) {
      findings.error("no_screen_named", config_name, result.config.sources[2].line,
                     std::string(error.what()) + comma_shift_note(result.config, 3) +
                         "; a run shows \"No File Names Given In CFG\": name an ANSI or a MONO screen file");
    }
  }
  if (read == 8) check_colours(result, findings);
  if (read >= 2) check_data(files, result, findings);
  if (read >= 5) check_mono_first_line(result, findings);
  if (read >= 6) check_title(result, findings);
  if (read >= 4) check_screens(files, result, findings);
  return result;
}

}  // namespace linepik
