#include "check/check_program.h"

#include <exception>
#include <new>
#include <optional>
#include <set>
#include <vector>

#include "choice/data_file.h"
#include "choice/line_count.h"
#include "choice/random_generator.h"
#include "common/cp437.h"
#include "common/failure.h"
#include "common/log_text.h"
#include "screens/prepare_text.h"
#include "screens/screen_files.h"

namespace linepik {
namespace {

const std::string program_name = "linepik-check";

bool is_relative(const std::string& name) {
  if (name.empty()) return true;
  if (name[0] == '/' || name[0] == '\\') return false;
  return !(name.size() >= 2 && name[1] == ':');  // a drive letter
}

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
// the real files, so a preview reads what a run would.
class PreviewFiles final : public Files {
 public:
  struct Screen {
    Text name;
    std::string bytes;
  };
  explicit PreviewFiles(Files& files) : files_(files) {}
  std::vector<Screen> screens;

  std::unique_ptr<InputFile> open_for_reading(const Text& name, std::string& error) override {
    return files_.open_for_reading(name, error);
  }
  std::unique_ptr<ScreenFile> create_screen(const Text& name, std::string& error) override {
    if (!files_.check_screen(name, error)) return nullptr;
    screens.push_back({name, {}});
    return std::make_unique<MemoryScreen>(screens.back().bytes);
  }
  bool check_screen(const Text& name, std::string& error) override { return files_.check_screen(name, error); }

 private:
  class MemoryScreen final : public ScreenFile {
   public:
    explicit MemoryScreen(std::string& into) : into_(into) {}
    bool write(std::string_view bytes, std::string&) override {
      into_ += bytes;
      return true;
    }
    bool commit(std::string&) override { return true; }

   private:
    std::string& into_;
  };
  Files& files_;
};

void write_report(Output& output, const CheckResult& result, const std::string& directory) {
  std::string report;
  for (const Finding& finding : result.findings) report += finding_line(finding, directory) + "\n";
  report += summary_line(result) + "\n";
  output.write_err(report);
}

// The screens a run started now would write, drawn with the real clock.
void show_screens(const CheckSeam& seam, const CheckResult& result) {
  const Settings& settings = result.config.settings;
  DataFile data = open_data_file(seam.files, settings.data_file);
  const LineCount count = count_lines(data);
  RandomGenerator generator;
  const TimeOfDay now = seam.clock.time_of_day();
  const std::int16_t line_number = choose_line_number(generator, seam.clock, count.lines);
  const Text line = read_line_at(data, line_number);
  ScreenText line_text;
  try {
    line_text = prepare_text(line);
  } catch (const StageError&) {
    throw StageError("line " + std::to_string(line_number) + " of " + settings.data_file +
                     ", drawn now, is empty or only spaces: a run now would fail");
  }
  const ScreenTexts texts{*result.title, line_text};
  PreviewFiles preview(seam.files);
  Warnings unused;  // screens in memory are never synced
  if (!settings.ansi_file.empty()) write_ansi_screen(preview, settings, texts, *result.colours, unused);
  if (!settings.mono_file.empty()) write_mono_screen(preview, settings, texts, unused);
  std::string out = "Line " + std::to_string(line_number) + " of " + display_text(settings.data_file) +
                    ", drawn at " + time_text(now) + ".\n";
  for (std::size_t k = 0; k < preview.screens.size(); ++k) {
    const bool ansi = !settings.ansi_file.empty() && k == 0;
    out += "\n" + std::string(ansi ? "ANSI" : "MONO") + " screen " + display_text(preview.screens[k].name) + ":\n";
    out += screen_for_display(preview.screens[k].bytes, ansi && seam.output_is_terminal);
  }
  seam.output.write_out(out);
}

void show_at(const CheckSeam& seam, const CheckResult& result, const TimeOfDay& time) {
  const Settings& settings = result.config.settings;
  const auto line_number = draw_at_standing_clock(time, result.line_count);
  if (!line_number) {
    seam.output.write_out(time_text(time) + ": no line: while the clock stands still at this hundredth no draw fits " +
                          std::to_string(result.line_count) + (result.line_count == 1 ? " line" : " lines") +
                          ", so the line depends on when the clock moves on\n");
    return;
  }
  DataFile data = open_data_file(seam.files, settings.data_file);
  count_lines(data);
  const Text line = read_line_at(data, *line_number);
  seam.output.write_out(time_text(time) + ": line " + std::to_string(*line_number) + " of " +
                        display_text(settings.data_file) + ": " + display_text(line) + "\n");
}

void show_spread(const CheckSeam& seam, const CheckResult& result, const TimeOfDay& from, const TimeOfDay& to) {
  const Spread spread = draw_spread(from, to, result.line_count);
  const auto drawable = std::min<std::int64_t>(result.line_count, choosable_lines);
  std::string out = time_text(from) + " to " + time_text(to) + ": " + std::to_string(spread.starts) +
                    " starts draw " + std::to_string(spread.distinct_lines) + " distinct lines of the " +
                    std::to_string(drawable) + " that can be drawn";
  if (spread.undetermined > 0) {
    out += "; " + std::to_string(spread.undetermined) +
           " starts draw no line while the clock stands still: theirs depends on when the clock moves on";
  }
  seam.output.write_out(out + "\n");
}

int checked(const CheckOptions& options, const CheckSeam& seam) {
  const CheckResult result = check_files(seam.files);
  write_report(seam.output, result, options.directory);
  if (result.count(Severity::error) > 0) return check_found_error;
  const bool previews = options.show || options.at || options.spread_from;
  if (!previews) return check_clean;
  try {
    if (options.show) show_screens(seam, result);
    if (options.at) show_at(seam, result, *options.at);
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
  std::string file = finding.file;
  if (directory != "." && is_relative(file)) {
    file = directory + (directory.ends_with('/') || directory.ends_with('\\') ? "" : "/") + file;
  }
  std::string line = file + ":";
  if (finding.line > 0) line += std::to_string(finding.line) + ":";
  line += finding.severity == Severity::error ? " error: " : " warning: ";
  return log_line(line + finding.text);
}

std::string summary_line(const CheckResult& result) {
  const std::size_t errors = result.count(Severity::error);
  const std::size_t warnings = result.count(Severity::warning);
  const auto counted = [](std::size_t n, const char* what) {
    return (n == 0 ? std::string("no") : std::to_string(n)) + " " + what + (n == 1 || n == 0 ? "" : "s");
  };
  return program_name + ": " + counted(errors, "error") + ", " + counted(warnings, "warning") +
         (errors > 0 ? ": a run would fail" : warnings > 0 ? ": a run succeeds, but see the warnings" : ": a run succeeds");
}

std::string screen_for_display(std::string_view bytes, bool colours) {
  std::string shown;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const char c = bytes[at];
    if (c == '\x1b' && at + 1 < bytes.size() && bytes[at + 1] == '[') {
      std::size_t end = at + 2;
      while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) ++end;
      if (end < bytes.size() && bytes[end] >= 0x40 && bytes[end] <= 0x7e) {
        if (colours && bytes[end] == 'm') shown += cp437_to_utf8(bytes.substr(at, end + 1 - at));
        at = end;
        continue;
      }
    }
    if (c == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') continue;
    if (c == '\n') {
      shown += '\n';
      continue;
    }
    shown += display_text(std::string_view(&c, 1));
  }
  if (colours) shown += "\x1b[0m";
  return shown;
}

Spread draw_spread(const TimeOfDay& from, const TimeOfDay& to, std::int16_t line_count) {
  Spread spread;
  std::set<std::int16_t> lines;
  // A draw at a standing clock depends on the time through its seed word
  // alone: each of the 65,536 is drawn once at most.
  constexpr std::int16_t not_drawn = -1;
  std::vector<std::optional<std::int16_t>> by_seed(1 << 16, not_drawn);
  for (int hundredths = hundredths_of_day(from); hundredths <= hundredths_of_day(to); ++hundredths) {
    const TimeOfDay time{hundredths / 360000, hundredths / 6000 % 60, hundredths / 100 % 60, hundredths % 100};
    ++spread.starts;
    std::optional<std::int16_t>& drawn = by_seed[seed_word(clock_time(time))];
    if (drawn == not_drawn) drawn = draw_at_standing_clock(time, line_count);
    if (const auto line = drawn) {
      lines.insert(*line);
    } else {
      ++spread.undetermined;
    }
  }
  spread.distinct_lines = lines.size();
  return spread;
}

int check_program(const std::vector<std::string>& arguments, const std::string& version, const CheckSeam& seam) {
  try {
    std::string error;
    const auto options = parse_check_options(arguments, error);
    if (!options) {
      seam.output.write_err(program_name + ": " + log_line(error) + "\n" + std::string(check_usage) + "\n");
      return check_usage_error;
    }
    if (options->help) {
      seam.output.write_out(check_help());
      return check_clean;
    }
    if (options->version) {
      seam.output.write_out(program_name + " " + version + "\n");
      return check_clean;
    }
    if (!seam.enter_directory(options->directory, error)) {
      seam.output.write_err(program_name + ": " + log_line(options->directory) + ": " + log_line(error) + "\n");
      return check_usage_error;
    }
    return checked(*options, seam);
  } catch (const std::bad_alloc&) {
    seam.output.write_err(program_name + ": out of memory\n");
  } catch (const std::exception& error) {
    seam.output.write_err(program_name + ": " + log_line(error.what()) + "\n");
  }
  return check_found_error;
}

}  // namespace linepik
