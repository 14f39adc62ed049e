/*
 * Runs the checker from its arguments to its exit status. The words are parsed first; help and
 * version are answered at once, a schedule goes to its own check, and otherwise the folder is
 * entered, its files are converted if asked, and then checked. Both kinds of check end in the same
 * reporting step, which writes the report and, when no error was found, the previews asked for.
 * Files, clock and output are reached through the CheckSeam handed in. Last of all the output is
 * asked whether everything was written, and a failure there overrides the status reached before.
 */
#include "check/check_program.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "check/day_draws.h"
#include "check/fix_command.h"
#include "check/json_report.h"
#include "choice/data_file.h"
#include "choice/line_count.h"
#include "choice/random_generator.h"
#include "common/cp437.h"
#include "common/failure.h"
#include "common/log_text.h"
#include "common/text_checks.h"
#include "screens/prepare_text.h"
#include "screens/screen_files.h"

namespace linepik {
namespace {

const std::string program_name = "linepik-check";

// A text of the user's as a terminal shows it: code page 437 in UTF-8,
// control bytes escaped (\x1b), so that none acts on the terminal. A
// backslash shows as itself, as on the display; the check's own warning
// names every control byte, so an escape is never taken for text.
std::string display_text(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      escaped += log_line(std::string_view(&c, 1));
    } else {
      escaped += c;
    }
  }
  return cp437_to_utf8(escaped);
}

// Screens written to memory, in the order they are made; reading goes to
// the real files, so a preview reads what a run would. A deque, since each
// screen made writes into its entry while later ones are added.
class PreviewFiles final : public Files {
 public:
  struct Screen {
    Text name;
    std::string bytes;
  };
  // Keeps a reference only, so `files` must outlive this object.
  explicit PreviewFiles(Files& files) : files_(files) {}
  std::deque<Screen> screens;

  std::unique_ptr<InputFile> open_for_reading(const Text& name, std::string& error) override {
    return files_.open_for_reading(name, error);
  }
  // Asks the real files whether the name could take a screen before making one, so a preview gets
  // none where the target is refused, untrusted or unfit. The screen returned writes straight into
  // the last entry of `screens` and must not be used once this object is gone.
  std::unique_ptr<ScreenFile> create_screen(const Text& name, std::string& error) override {
    const ScreenTarget target = files_.check_screen(name, error);
    if (target == ScreenTarget::refused || target == ScreenTarget::untrusted || target == ScreenTarget::unfit) {
      return nullptr;
    }
    screens.push_back({name, {}});
    return std::make_unique<MemoryScreen>(screens.back().bytes);
  }
  ScreenTarget check_screen(const Text& name, std::string& error) override { return files_.check_screen(name, error); }
  std::optional<FileIdentity> identity_of(const Text& name) override { return files_.identity_of(name); }

 private:
  class MemoryScreen final : public ScreenFile {
   public:
    explicit MemoryScreen(std::string& into) : into_(into) {}
    bool write(std::string_view bytes, std::string&) override {
      into_ += bytes;
      return true;
    }
    // write has already put the bytes into the entry, so nothing is left to do here; a screen that
    // is never committed keeps its bytes there too.
    bool commit(std::string&) override { return true; }

   private:
    std::string& into_;
  };
  Files& files_;
};

// `note`, when not empty, comes last before the summary, which ends the report.
void write_report(Output& output, const CheckResult& result, const std::string& directory,
                  const std::string& note) {
  std::string report;
  for (const Finding& finding : result.findings) report += finding_line(finding, directory) + "\n";
  if (!note.empty()) report += program_name + ": " + note + "\n";
  report += summary_line(result) + "\n";
  output.write_err(report);
}

// The previews asked for, as the options name them: "--show and --at".
std::string previews_asked(const CheckOptions& options) {
  std::vector<std::string> names;
  if (options.show) names.emplace_back("--show");
  if (options.at) names.emplace_back("--at");
  if (options.spread_from) names.emplace_back("--spread");
  std::string text;
  for (std::size_t k = 0; k < names.size(); ++k) {
    // The separator goes before each name but the first, and the last one gets "and": "--show,
    // --at and --spread".
    text += (k == 0 ? "" : k + 1 == names.size() ? " and " : ", ") + names[k];
  }
  return text;
}

// The screens a run started now would write, drawn with the real clock.
void show_screens(const CheckSeam& seam, const CheckResult& result) {
  const Settings& settings = result.config.settings;
  DataFile data = open_data_file(seam.files, settings.data_file);
  // Counted afresh instead of taken from result.line_count, since the draw has to suit the file as
  // it is now, which may have changed since the check.
  const LineCount count = count_lines(data);
  RandomGenerator generator;
  // Read before the draw, so the time shown is the one at which drawing began, however long
  // choose_line_number takes.
  const TimeOfDay now = seam.clock.time_of_day();
  const std::int16_t line_number = choose_line_number(generator, seam.clock, count.lines);
  const Text line = read_line_at(data, line_number);
  ScreenText line_text;
  // The check can pass and the line drawn now still be blank. The error is replaced by one that
  // names the line, and reported turns it into a failing status.
  try {
    line_text = prepare_text(line);
  } catch (const StageError&) {
    throw StageError("line " + std::to_string(line_number) + " of " + settings.data_file +
                     ", drawn now, is empty or only spaces: a run now would fail");
  }
  // Dereferences the title here and the colours below, so the result must hold both; reported
  // comes here only after a check without errors.
  const ScreenTexts texts{*result.title, line_text};
  PreviewFiles preview(seam.files);
  Warnings unused;  // screens in memory are never synced
  // The ANSI screen has to be written first: the loop below takes entry 0 for it whenever an ANSI
  // file is set, and labels each other entry MONO.
  if (!settings.ansi_file.empty()) write_ansi_screen(preview, settings, texts, *result.colours, unused);
  if (!settings.mono_file.empty()) write_mono_screen(preview, settings, texts, unused);
  std::string out = "Line " + std::to_string(line_number) + " of " + display_text(settings.data_file) +
                    ", drawn at " + time_text(now) + ".\n";
  for (std::size_t k = 0; k < preview.screens.size(); ++k) {
    const bool ansi = !settings.ansi_file.empty() && k == 0;
    out += "\n" + std::string(ansi ? "ANSI" : "MONO") + " screen " + display_text(preview.screens[k].name) + ":\n";
    out += screen_for_display(preview.screens[k].bytes, ansi, ansi && seam.output_is_terminal);
  }
  seam.output.write_out(out);
}

// Only 1 takes the singular, so 0 gives "0 distinct lines". Callers may put the verb in with the
// noun to make both agree: "1 start draws ", "2 starts draw ".
std::string number_and_noun(std::size_t n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Works out the draw from the given time and the line count of the check, without the clock; the
// data file is opened only to show the text of that line.
void show_at(const CheckSeam& seam, const CheckResult& result, const TimeOfDay& time) {
  const Settings& settings = result.config.settings;
  const StartDraw draw = draw_from(time, result.line_count);
  DataFile data = open_data_file(seam.files, settings.data_file);
  // The count returned is dropped, as the draw above already rests on result.line_count.
  count_lines(data);
  const Text line = read_line_at(data, draw.line);
  std::string out = time_text(time) + ": line " + std::to_string(draw.line) + " of " +
                    display_text(settings.data_file) + ": " + display_text(line);
  // The smaller of the file's lines and the lines a draw can reach. When that is 1 the starting
  // time makes no difference, so this is said in place of any waiting.
  if (std::min<std::int64_t>(result.line_count, choosable_lines) == 1) {
    out += " (the only line a run can draw: every run draws it)";
  } else if (draw.waited > 0) {
    const int start = hundredths_of_day(time);
    // The remainder carries a wait past midnight: a start at 23:59:59.99 that waits one hundredth
    // is shown as drawing at 00:00:00.00.
    out += " (no draw fits while the clock stands at " + time_text(time) +
           ": the run waits for it to move on, and the draw at " +
           time_text(time_at((start + draw.waited) % hundredths_per_day)) + " fits)";
  }
  seam.output.write_out(out + "\n");
}

// Opens no file: the draws follow from the two times and the line count of the check. `to` must
// not come before `from`, which the option parser has made sure of.
void show_spread(const CheckSeam& seam, const CheckResult& result, const TimeOfDay& from, const TimeOfDay& to) {
  const StartsDrawing drawing = draws_between(from, to, result.line_count);
  // A file may have more lines than a draw can reach, so the distinct lines are set against the
  // reachable ones, not against the whole file.
  const auto drawable = static_cast<std::size_t>(std::min<std::int64_t>(result.line_count, choosable_lines));
  std::string out = time_text(from) + " to " + time_text(to) + ": " +
                    number_and_noun(drawing.starts, "start draws ", "starts draw ") +
                    number_and_noun(drawing.distinct_lines(), "distinct line", "distinct lines") + " of the " +
                    std::to_string(drawable) + " that can be drawn";
  if (drawable == 1) out += ": every run draws line 1";
  if (drawing.waited > 0) {
    out += "; " + number_and_noun(drawing.waited, "of them waits", "of them wait") +
           " for the clock to move on before a draw fits\n"
           "(no draw its own hundredth allows is a line of the file, so the run draws at the next hundredth, a "
           "moment later)";
  }
  seam.output.write_out(out + "\n");
}

// A check as root of a job of another user gives root's refusals, which
// are not that job's: said first, with the check that is, by sudo and, for
// a system without it, by runuser, which takes only a name. An owner with
// no account is "#uid", which a shell takes for a comment unless quoted.
void note_other_owner(const std::string& owner, const std::string& directory, CheckResult& result) {
  const bool named = !owner.starts_with('#');
  const std::string as_user = named ? owner : shell_word(owner);
  const std::string check = "linepik-check " + shell_word(directory);
  const Finding note{Severity::warning, Text(config_file_name), 0,
                     "belongs to " + owner + ", and this check runs as root: a job of " + owner +
                         " is checked as " + owner + " (sudo -u " + as_user + " " + check +
                         (named ? ", or without sudo runuser -u " + owner + " -- " + check : "") +
                         "); what follows is what a run as root would meet here",
                     "checked_as_root"};
  // Put in front because it qualifies the findings after it. As a warning it is counted in the
  // summary but leaves the exit status as it was.
  result.findings.insert(result.findings.begin(), note);
}

// Declared ahead of its definition because checked, just below, ends by calling it.
int reported(const CheckOptions& options, const CheckSeam& seam, const CheckResult& result);

// The order matters: the conversion comes before the check so that the check judges its outcome,
// and the note about the owner is added last so that it can go ahead of the findings.
int checked(const CheckOptions& options, const CheckSeam& seam) {
  FixOutcome fix;
  if (options.fix) {
    if (seam.unicode == nullptr) {
      seam.output.write_err(program_name + ": --fix is not built into this program\n");
      return check_not_run;
    }
    fix = fix_files(seam.files, *seam.unicode, options, seam.output);
    // A conversion that says not to go on ends the program here with the error status, and no
    // report follows.
    if (!fix.go_on) return check_found_error;
  }
  // The seam may carry no config_facts function; the default facts name no other owner, so no note
  // is added then.
  const ConfigFacts config = seam.config_facts ? seam.config_facts() : ConfigFacts{};
  // If the conversion handed back files of its own, the check reads through those in place of
  // seam.files. `fix` holds them, so it has to live until the check is done.
  CheckResult result = check_files(fix.as_fixed ? *fix.as_fixed : seam.files, seam.advice(options.directory), config);
  if (!config.other_owner.empty()) note_other_owner(config.other_owner, options.directory, result);
  return reported(options, seam, result);
}

// Only errors make the status a failure; warnings leave it clean. With JSON the document is the
// whole answer, and the function returns before any preview.
int reported(const CheckOptions& options, const CheckSeam& seam, const CheckResult& result) {
  const int status = result.count(Severity::error) > 0 ? check_found_error : check_clean;
  if (options.json) {
    seam.output.write_out(json_report(result, options.directory));
    return status;
  }
  // Empty when no preview was asked for. A space occurs only between two names, so looking for one
  // below chooses between "prints" and "print".
  const std::string previews = previews_asked(options);
  // A preview of a run that fails would show screens no run writes.
  write_report(seam.output, result, options.directory,
               status == check_clean || previews.empty()
                   ? ""
                   : previews + (previews.find(' ') == std::string::npos ? " prints" : " print") +
                         " nothing: a preview follows only a check without errors, and a run here would fail");
  if (status != check_clean || previews.empty()) return status;
  // The report is already out at this point, so a preview that fails can only add its message and
  // turn the status into an error. std::bad_alloc is itself a std::exception, so its handler has
  // to come first.
  try {
    if (options.show) show_screens(seam, result);
    if (options.at) show_at(seam, result, *options.at);
    // The parser accepts --spread only with both times, so spread_to is set whenever spread_from
    // is.
    if (options.spread_from) show_spread(seam, result, *options.spread_from, *options.spread_to);
  } catch (const std::bad_alloc&) {
    seam.output.write_err(program_name + ": out of memory\n");
    return check_found_error;
  } catch (const std::exception& error) {
    // The files changed since the check, or the line drawn now is blank.
    seam.output.write_err(program_name + ": " + log_line(error.what()) + "\n");
    return check_found_error;
  }
  return check_clean;
}

}  // namespace

std::string finding_line(const Finding& finding, const std::string& directory) {
  std::string line = shown_name(finding.file, directory) + ":";
  if (finding.line > 0) line += std::to_string(finding.line) + ":";
  line += finding.severity == Severity::error ? " error: " : " warning: ";
  // The name and the text go through log_line together, once, as findings hold raw bytes until
  // they are printed.
  return log_line(line + finding.text);
}

// Errors outweigh warnings in the verdict. No errors and two warnings end as "no error, 2
// warnings: a run succeeds, but see the warnings"; a count of zero is worded "no" with the
// singular.
std::string summary_line(const CheckResult& result) {
  const std::size_t errors = result.count(Severity::error);
  const std::size_t warnings = result.count(Severity::warning);
  const auto how_many = [](std::size_t n, const char* what) {
    return (n == 0 ? std::string("no") : std::to_string(n)) + " " + what + (n == 1 || n == 0 ? "" : "s");
  };
  return program_name + ": " + how_many(errors, "error") + ", " + how_many(warnings, "warning") +
         (errors > 0 ? ": a run would fail" : warnings > 0 ? ": a run succeeds, but see the warnings" : ": a run succeeds");
}

// Copies a screen's bytes into text for a terminal. With `ansi` set, one escape sequence at the
// start of each line is taken as the screen's own: "\x1b[1;33mHi" becomes "Hi", or keeps the
// sequence when `colours` is set. An escape anywhere else belongs to the text and is shown as a
// visible sign.
std::string screen_for_display(std::string_view bytes, bool ansi, bool colours) {
  std::string shown;
  bool line_start = true;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const char c = bytes[at];
    // Reads the flag and clears it in one step, so it holds for a single byte; only a CR LF sets
    // it again.
    const bool was_line_start = std::exchange(line_start, false);
    // The ANSI screen's own sequences open its lines; what follows is text.
    if (ansi && was_line_start && c == '\x1b' && at + 1 < bytes.size() && bytes[at + 1] == '[') {
      std::size_t end = at + 2;
      while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) ++end;
      // A sequence counts only if its digits and semicolons are followed by a final byte in this
      // range. One cut short falls through, and its escape byte is shown as text.
      if (end < bytes.size() && bytes[end] >= 0x40 && bytes[end] <= 0x7e) {
        // Only sequences ending in "m", which set colours, reach the terminal. Others are dropped,
        // since they could move the cursor or clear what is on it.
        if (colours && bytes[end] == 'm') shown += bytes.substr(at, end + 1 - at);
        // Stops on the final byte of the sequence; the loop's own step then moves past it.
        at = end;
        continue;
      }
    }
    // Only the pair ends a line. A lone CR or LF goes on to visible_text and shows up as a sign.
    if (c == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') {
      shown += '\n';
      line_start = true;
      ++at;
      continue;
    }
    shown += visible_text(std::string_view(&c, 1));
  }
  // Without this reset the last colour would run on into whatever the terminal prints next.
  if (colours) shown += "\x1b[0m";
  return shown;
}

// Gives control bytes a visible sign of one character each, where display_text spells them as
// escapes, so a screen shown this way keeps its columns.
std::string visible_text(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // The control pictures, U+2400 to U+241F, and U+2421 for DEL.
    const unsigned picture = byte < 0x20 ? 0x2400u + byte : byte == 0x7f ? 0x2421u : 0;
    // Zero can stand for "no picture" because even byte 0 has one, U+2400.
    if (picture == 0) {
      shown += cp437_to_utf8(std::string_view(&c, 1));
    } else {
      // The three-byte UTF-8 form, written out by hand: the escape byte 0x1b becomes U+241B, which
      // is e2 90 9b.
      shown += {static_cast<char>(0xe0 | (picture >> 12)), static_cast<char>(0x80 | ((picture >> 6) & 0x3f)),
                static_cast<char>(0x80 | (picture & 0x3f))};
    }
  }
  return shown;
}

namespace {

// Why the check could not run, on standard error, and with --format=json
// as the document too, so that a reader of standard output finds one.
int not_run(const CheckSeam& seam, bool json, const std::string& cause, const std::string& more = "") {
  // `more`, such as the usage text, goes to standard error only and is not part of the JSON cause.
  // The status is returned so that callers can end with it directly.
  seam.output.write_err(program_name + ": " + cause + "\n" + more);
  if (json) seam.output.write_out(json_not_run(program_name + ": " + cause + ": the check could not run"));
  return check_not_run;
}

// Turns the arguments into a status, and standard exceptions into a message and check_not_run.
// Help comes before version, and both are answered before any folder is entered or file read.
int answered(const std::vector<std::string>& arguments, const std::string& version, const CheckSeam& seam) {
  CheckOptions options;
  try {
    std::string error;
    if (!parse_check_options(arguments, options, error)) {
      return not_run(seam, options.json, log_line(error), std::string(check_usage) + "\n");
    }
    if (options.help) {
      seam.output.write_out(check_help());
      return check_clean;
    }
    if (options.version) {
      seam.output.write_out(program_name + " " + version + "\n");
      return check_clean;
    }
    if (options.schedule) {
      // Without a schedule part in the seam the result is empty, as it is when the check cannot
      // run; the lines below then set the error text, which nothing has filled in.
      const auto result = seam.schedule ? check_schedule(*options.schedule, *seam.schedule, error) : std::nullopt;
      if (!result) {
        if (!seam.schedule) error = "--schedule is not built into this checker";
        return not_run(seam, options.json, log_line(*options.schedule) + ": " + log_line(error));
      }
      // No preview can follow here, as the parser refuses --schedule together with --show, --at or
      // --spread.
      return reported(options, seam, *result);
    }
    // Has to come before checked, which reads and may convert the files of that folder.
    if (!seam.enter_directory(options.directory, error)) {
      return not_run(seam, options.json, log_line(options.directory) + ": " + log_line(error));
    }
    return checked(options, seam);
  } catch (const std::bad_alloc&) {
    seam.output.write_err(program_name + ": out of memory\n");
  } catch (const std::exception& error) {
    // Building the message takes memory too, and an exception thrown inside a handler is not
    // caught by the handlers beside it, hence a try of its own.
    try {
      return not_run(seam, options.json, log_line(error.what()));
    } catch (const std::bad_alloc&) {
      seam.output.write_err(program_name + ": out of memory\n");
    }
  }
  // Reached only after memory ran out; the other paths have returned by now.
  return check_not_run;
}

// A report or preview cut short is no verdict: the check fails, and says
// why where it still can.
bool written_whole(Output& output) {
  // Both failures are fetched before the message below is written, so that writing it cannot alter
  // what is reported.
  const std::string out = output.out_failure();
  const std::string err = output.err_failure();
  if (out.empty() && err.empty()) return true;
  // If both streams failed, standard output is the one named. The message is tried even when
  // standard error is what failed; should it be lost, the exit status still tells.
  output.write_err(program_name + ": " + (out.empty() ? "standard error" : "standard output") +
                   " could not be written whole: " + log_line(out.empty() ? err : out) + "\n");
  return false;
}

}  // namespace

// The test for whole output must come last, after everything has been written. Its failure
// replaces any status, even that of a check that found errors.
int check_program(const std::vector<std::string>& arguments, const std::string& version, const CheckSeam& seam) {
  const int status = answered(arguments, version, seam);
  return written_whole(seam.output) ? status : check_not_run;
}

}  // namespace linepik
