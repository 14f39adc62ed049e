#include "check/check_files.h"

#include <algorithm>
#include <limits>

#include "choice/data_file.h"
#include "choice/line_count.h"
#include "choice/line_scan.h"
#include "common/failure.h"
#include "common/text_checks.h"
#include "config/colour.h"
#include "screens/prepare_text.h"

namespace linepik {
namespace {

// Lines of the data file listed one by one for each kind of warning; the
// rest are counted in one more finding.
constexpr std::size_t listed_lines = 10;

const Text config_name(config_file_name);

std::string hex_byte(unsigned char byte) {
  static constexpr char digits[] = "0123456789abcdef";
  return std::string("0x") + digits[byte >> 4] + digits[byte & 0xf];
}

std::string control_name(unsigned char byte) {
  if (byte == 0x1b) return "ESC (0x1b)";
  if (byte == '\t') return "TAB (0x09)";
  if (byte == 0x7f) return "DEL (0x7f)";
  return "the control byte " + hex_byte(byte);
}

class Findings {
 public:
  explicit Findings(std::vector<Finding>& into) : into_(into) {}
  void error(const Text& file, std::size_t line, std::string text) {
    into_.push_back({Severity::error, file, line, std::move(text)});
  }
  void warning(const Text& file, std::size_t line, std::string text) {
    into_.push_back({Severity::warning, file, line, std::move(text)});
  }

 private:
  std::vector<Finding>& into_;
};

// Lines of one kind of warning: the first few by number, then how many more.
class LineList {
 public:
  LineList(Findings& findings, const Text& file, std::string what)
      : findings_(findings), file_(file), what_(std::move(what)) {}
  void add(std::size_t line, const std::string& text) {
    if (++count_ <= listed_lines) findings_.warning(file_, line, text);
    last_ = line;
  }
  ~LineList() {
    if (count_ > listed_lines) {
      findings_.warning(file_, last_,
                        std::to_string(count_ - listed_lines) + " more lines up to this one " + what_ +
                            ", not listed one by one");
    }
  }
  LineList(const LineList&) = delete;
  LineList& operator=(const LineList&) = delete;

 private:
  Findings& findings_;
  const Text& file_;
  std::string what_;
  std::size_t count_ = 0;
  std::size_t last_ = 0;
};

const std::string iconv_advice = "convert the file with " + std::string(utf8_to_cp437_hint);

void check_config_read(Files& files, CheckResult& result, Findings& findings) {
  Warnings warnings;
  try {
    read_settings(files, [] {}, warnings, result.config);
  } catch (const StageError& error) {
    const ConfigValues& values = result.config;
    if (!values.opened) {
      findings.error(config_name, 0,
                     std::string(error.what()) + "; a run shows \"Cannot open LINEPIK.CFG file\": make " +
                         config_name + " in this directory, eight values a line each");
      return;
    }
    const bool too_long = std::string_view(error.what()).find(" is longer than ") != std::string_view::npos;
    const std::string advice = too_long ? "; shorten it, or close its quotes"
                                        : "; give it eight values, one a line, in the order of the manual page";
    findings.error(config_name, std::max<std::size_t>(values.last_line, 1), error.what() + advice);
  }
  if (result.config.lone_lf_dropped) {
    findings.warning(config_name, 0, "lines end in LF alone, which ends no line: convert it with unix2dos");
  }
}

// Value 1 and 6 joined, as both screens show them.
void check_title(CheckResult& result, Findings& findings) {
  const ConfigValues& values = result.config;
  const Settings& settings = values.settings;
  const std::size_t line = values.sources[0].line;
  if (starts_with_byte_order_mark(settings.title_left)) {
    findings.warning(config_name, 1,
                     "the file begins with a UTF-8 byte-order mark, which shows in the title: save it without one");
  }
  Text title;
  try {
    title = assemble_title(settings.title_left, settings.title_right);
    result.title = prepare_text(title);
  } catch (const StageError&) {
    findings.error(config_name, line,
                   title.size() > 0 && title.size() <= max_text_length
                       ? "the title, value 1 (title left) and value 6 (title right), is empty or only spaces; a run "
                         "fails after the draw: give the title a text"
                       : "the title, value 1 (title left) and value 6 (title right) joined, is longer than " +
                             std::to_string(max_text_length) + " bytes: shorten it");
    return;
  }
  if (result.title->text.size() > static_cast<std::size_t>(centring_width)) {
    findings.warning(config_name, line,
                     "the title, value 1 (title left) and value 6 (title right), is " +
                         std::to_string(result.title->text.size()) + " bytes long, more than " +
                         std::to_string(centring_width) + ": it is not centred and the display wraps it");
  }
  if (title_is_utf8(settings)) {
    findings.warning(config_name, line,
                     "the title is UTF-8, not code page 437: convert " + config_name + " with " +
                         std::string(utf8_to_cp437_hint));
  }
  if (const auto byte = first_control_byte(title)) {
    findings.warning(config_name, line,
                     "the title holds " + control_name(*byte) + ", which reaches the ANSI screen raw: remove it");
  }
}

void check_colours(CheckResult& result, Findings& findings) {
  const ConfigValues& values = result.config;
  bool good = true;
  for (const std::size_t number : {std::size_t{7}, std::size_t{8}}) {
    const Text& name = config_value(values.settings, number);
    try {
      resolve_colour(name);
    } catch (const StageError&) {
      good = false;
      std::string text = config_value_label(number) + ": \"" + name + "\" is no colour name";
      // A value moved down is some other value: no colour name is near it.
      const std::string moved = comma_shift_note(values, number);
      const std::string_view nearest = nearest_colour_name(name);
      if (!moved.empty()) {
        text += moved;
      } else if (!nearest.empty()) {
        text += " (did you mean \"" + std::string(nearest) + "\"?)";
      } else {
        text += "; the names are in the manual page";
      }
      findings.error(config_name, values.sources[number - 1].line, text);
    }
  }
  if (good) result.colours = resolve_colours(values);
}

// Line by line through the first lines that a draw can pick, by the line
// rule, for what a run's screens would show wrong.
void check_data_lines(DataFile& data, std::int16_t lines, Findings& findings) {
  const Text& name = data.name;
  LineList blank(findings, name, "are empty or only spaces");
  LineList utf8(findings, name, "are UTF-8");
  LineList control(findings, name, "hold control bytes");
  LineList wide(findings, name, "are longer than " + std::to_string(centring_width) + " bytes");
  const auto last = std::min<std::int64_t>(lines, choosable_lines);
  visit_lines(data, last, [&](std::int64_t line_number, const Text& line) {
    const auto number = static_cast<std::size_t>(line_number);
    const bool mark = number == 1 && starts_with_byte_order_mark(line);
    if (mark) {
      findings.warning(name, 1, "the file begins with a UTF-8 byte-order mark, which shows in line 1: save it without one");
    }
    const std::size_t first = line.find_first_not_of(' ');
    if (first == Text::npos) {
      blank.add(number, "line " + std::to_string(number) + " is empty or only spaces; a run that draws it fails: "
                                                             "give it a text or remove it");
      return;
    }
    const std::size_t length = line.find_last_not_of(' ') + 1 - first;
    if (length > static_cast<std::size_t>(centring_width)) {
      wide.add(number, "line " + std::to_string(number) + " is " + std::to_string(length) + " bytes long, more than " +
                           std::to_string(centring_width) + ": it is not centred and the display wraps it");
    }
    if (is_multibyte_utf8(std::string_view(line).substr(mark ? utf8_byte_order_mark.size() : 0))) {
      utf8.add(number, "line " + std::to_string(number) + " is UTF-8, not code page 437: " + iconv_advice);
    }
    if (const auto byte = first_control_byte(line, "\r\n")) {
      control.add(number, "line " + std::to_string(number) + " holds " + control_name(*byte) +
                              ", which reaches the ANSI screen raw: remove it");
    }
  });
}

// The line over the limit, found by the same scan.
std::size_t long_line_number(DataFile& data) {
  const std::int64_t number = visit_lines(data, std::numeric_limits<std::int64_t>::max(), [](std::int64_t, const Text&) {});
  return static_cast<std::size_t>(number);
}

void check_data(Files& files, CheckResult& result, Findings& findings) {
  const ConfigValues& values = result.config;
  const Text& name = values.settings.data_file;
  const std::size_t config_line = values.sources[1].line;
  DataFile data;
  try {
    data = open_data_file(files, name);
  } catch (const StageError& error) {
    findings.error(config_name, config_line,
                   std::string(error.what()) + comma_shift_note(values, 2) +
                       "; a run shows \"Cannot open .DAT file\": name the data file in value 2 (data file)");
    return;
  }
  LineCount count;
  try {
    count = count_lines(data);
  } catch (const StageError& error) {
    if (std::string_view(error.what()) == line_too_long(name)) {
      const std::size_t number = long_line_number(data);
      findings.error(name, number,
                     (number > 0 ? "line " + std::to_string(number) : std::string("a line")) + " is longer than " + std::to_string(max_line_length) +
                         " bytes; a run fails on it: break it up");
    } else {
      findings.error(name, 0, std::string(error.what()) + "; a run fails on it");
    }
    return;
  }
  if (count.lines == 0) {
    findings.error(name, 0, "the file holds no line; a run fails on it: give it a line of text at least");
    return;
  }
  result.line_count = count.lines;
  if (count.lone_lf) {
    findings.warning(name, 0,
                     count.lines == 1
                         ? "the file is one line: its lines end in LF alone, which ends no line; convert it with unix2dos"
                         : "some lines hold an LF that ends no line; convert the file with unix2dos");
  }
  try {
    check_data_lines(data, count.lines, findings);
  } catch (const StageError& error) {
    findings.error(name, 0, std::string(error.what()) + "; a run may fail on it");
  }
  if (count.lines > choosable_lines) {
    const std::string many = count.lines == std::numeric_limits<std::int16_t>::max() ? "at least " : "";
    findings.warning(name, choosable_lines + 1,
                     "the file holds " + many + std::to_string(count.lines) + " lines; lines after line " +
                         std::to_string(choosable_lines) + " can never be drawn");
  }
}

void check_screens(Files& files, CheckResult& result, Findings& findings) {
  const ConfigValues& values = result.config;
  for (const std::size_t number : {std::size_t{3}, std::size_t{4}}) {
    const Text& name = config_value(values.settings, number);
    if (name.empty()) continue;
    std::string error;
    if (!files.check_screen(name, error)) {
      findings.error(config_name, values.sources[number - 1].line,
                     config_value_label(number) + " " + name + " cannot be written: " + error +
                         comma_shift_note(values, number) +
                         "; a run fails there: make its directory, or let this user write it");
    }
  }
}

}  // namespace

std::size_t CheckResult::count(Severity severity) const {
  return static_cast<std::size_t>(
      std::count_if(findings.begin(), findings.end(), [&](const Finding& f) { return f.severity == severity; }));
}

CheckResult check_files(Files& files) {
  CheckResult result;
  Findings findings(result.findings);
  check_config_read(files, result, findings);
  const std::size_t read = result.config.values_read;
  if (read == 0) return result;
  const Settings& settings = result.config.settings;
  if (read >= 4) {
    try {
      check_screen_files(settings);
    } catch (const StageError& error) {
      findings.error(config_name, result.config.sources[2].line,
                     std::string(error.what()) + comma_shift_note(result.config, 3) +
                         "; a run shows \"No File Names Given In CFG\": name an ANSI or a MONO screen file");
    }
  }
  if (read == 8) check_colours(result, findings);
  if (read >= 2) check_data(files, result, findings);
  if (read >= 6) check_title(result, findings);
  if (read >= 4) check_screens(files, result, findings);
  return result;
}

}  // namespace linepik
