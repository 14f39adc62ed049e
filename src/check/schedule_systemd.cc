/*
 * Turns a systemd timer or service file into runs of linepik with their start times, and into
 * findings about what is wrong or cannot be followed. unit_settings splits the bytes into
 * settings; last and all pick from them, an empty value resetting what came before. For a timer,
 * read_systemd_unit gathers starts, window and delay in one ScheduledRun, gets the service through
 * the caller's read_beside, and hands both to read_service, which copies that record for each
 * command that names linepik. A file without timer settings goes straight there with an empty
 * record.
 */
#include "check/schedule_systemd.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>

#include "check/schedule_shell.h"

namespace linepik {
namespace {

// On text of blanks alone find_first_not_of gives npos; the min turns that into the text's length,
// so the whole text goes. The view returned points into the caller's bytes and lives no longer
// than they do.
std::string_view trimmed(std::string_view text) {
  text.remove_prefix(std::min(text.find_first_not_of(" \t\r"), text.size()));
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

std::string lower(std::string_view text) {
  std::string low(text);
  std::transform(low.begin(), low.end(), low.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return low;
}

// The last value of a setting, with its line; a setting given empty
// resets it. None where it is not set.
std::optional<UnitSetting> last(const std::vector<UnitSetting>& settings, std::string_view section, std::string_view key) {
  std::optional<UnitSetting> found;
  for (const UnitSetting& s : settings) {
    // An empty assignment puts back none rather than an empty value, so callers see a reset
    // setting as one never set: after User=backup and then User=, read_service falls back to root.
    if (s.section == section && s.key == key) found = s.value.empty() ? std::nullopt : std::optional(s);
  }
  return found;
}

std::vector<UnitSetting> all(const std::vector<UnitSetting>& settings, std::string_view section, std::string_view key) {
  std::vector<UnitSetting> found;
  for (const UnitSetting& s : settings) {
    if (s.section != section || s.key != key) continue;
    if (s.value.empty()) found.clear();
    else found.push_back(s);
  }
  return found;
}

// The words of a command line as systemd splits it: blanks between,
// double and single quotes, backslash escapes.
std::vector<std::string> command_words(std::string_view line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (true) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at >= line.size()) break;
    std::string word;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') {
      const char c = line[at];
      // A quote may open in the middle of a word and does not end it: /opt/"my tools"/linepik is
      // the one word /opt/my tools/linepik. A quote that is never closed takes the rest of the
      // line.
      if (c == '"' || c == '\'') {
        const std::size_t close = line.find(c, at + 1);
        word += line.substr(at + 1, (close == std::string_view::npos ? line.size() : close) - at - 1);
        at = close == std::string_view::npos ? line.size() : close + 1;
      } else if (c == '\\' && at + 1 < line.size()) {
        word += line[at + 1];
        at += 2;
      } else {
        word += c;
        ++at;
      }
    }
    words.push_back(word);
  }
  return words;
}

// One field of a calendar time: *, N, a list, a..b ranges, a/b repetitions.
std::optional<std::set<int>> calendar_field(std::string_view field, int most, std::string& error) {
  std::set<int> values;
  std::size_t from = 0;
  // The test is <= so that an empty field, or the empty item after a last comma, is still looked
  // at and refused by number below; with < it would pass in silence. After the last item, from is
  // past field.size() and the loop ends.
  while (from <= field.size()) {
    const std::size_t comma = std::min(field.find(',', from), field.size());
    std::string_view item = field.substr(from, comma - from);
    from = comma + 1;
    int step = 0;
    if (const std::size_t slash = item.find('/'); slash != std::string_view::npos) {
      const std::string_view step_text = item.substr(slash + 1);
      if (step_text.empty() || step_text.size() > 2 || step_text.find_first_not_of("0123456789") != std::string_view::npos ||
          std::atoi(std::string(step_text).c_str()) == 0) {
        error = "\"" + std::string(item) + "\" repeats by no number";
        return std::nullopt;
      }
      step = std::atoi(std::string(step_text).c_str());
      item = item.substr(0, slash);
    }
    int low = 0;
    int high = most;
    // Examples for hours, where most is 23: * gives 0 to 23, 8 gives 8, 8/4 gives 8, 12, 16 and
    // 20, and 9..17/4 gives 9, 13 and 17. A range that runs backwards, such as 17..9, is refused.
    if (item != "*") {
      const std::size_t dots = item.find("..");
      const std::string_view first = item.substr(0, dots);
      const std::string_view second = dots == std::string_view::npos ? first : item.substr(dots + 2);
      const auto number = [&](std::string_view text) -> std::optional<int> {
        if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
        const int value = std::atoi(std::string(text).c_str());
        return value <= most ? std::optional(value) : std::nullopt;
      };
      const auto a = number(first);
      const auto b = number(second);
      if (!a || !b || *b < *a) {
        error = "\"" + std::string(item) + "\" is no value from 0 to " + std::to_string(most);
        return std::nullopt;
      }
      low = *a;
      // a/b repeats from a to the field's end.
      high = dots != std::string_view::npos ? *b : step > 0 ? most : *a;
    }
    // Without a repetition step is 0, and max makes the loop advance by 1; otherwise it would
    // never end. The set drops values that two items share and keeps the rest in rising order,
    // which calendar_times relies on for its own order.
    for (int v = low; v <= high; v += std::max(step, 1)) values.insert(v);
  }
  return values;
}

}  // namespace

std::vector<UnitSetting> unit_settings(std::string_view bytes) {
  std::vector<UnitSetting> settings;
  std::string section;
  std::size_t line_number = 0;
  for (std::size_t from = 0; from < bytes.size();) {
    const std::size_t first_line = line_number + 1;
    std::string line;
    // A line that ends in a backslash goes on on the next.
    while (from < bytes.size()) {
      const std::size_t end = std::min(bytes.find('\n', from), bytes.size());
      std::string_view part = bytes.substr(from, end - from);
      from = end + 1;
      ++line_number;
      if (part.ends_with('\r')) part.remove_suffix(1);
      const std::string_view start = trimmed(part);
      // A comment between continued lines is dropped without ending the setting. The test asks for
      // a non-empty line because a comment by itself must leave this loop: skipped here, it would
      // make the next setting seem to start on the comment's line.
      if (!line.empty() && (start.starts_with('#') || start.starts_with(';'))) continue;
      if (part.ends_with('\\')) {
        // The backslash becomes a blank, so the words on both sides of the break stay apart.
        line += std::string(part.substr(0, part.size() - 1)) + " ";
        continue;
      }
      line += part;
      break;
    }
    const std::string_view text = trimmed(line);
    if (text.empty() || text[0] == '#' || text[0] == ';') continue;
    if (text[0] == '[' && text.back() == ']') {
      section = std::string(text.substr(1, text.size() - 2));
      continue;
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    settings.push_back({section, std::string(trimmed(text.substr(0, equals))), std::string(trimmed(text.substr(equals + 1))),
                        first_line});
  }
  return settings;
}

std::optional<int> systemd_time_span(std::string_view text) {
  static const std::array<std::pair<std::string_view, double>, 22> units = {{
      {"usec", 1e-6}, {"us", 1e-6},    {"msec", 1e-3},    {"ms", 1e-3},  {"seconds", 1}, {"second", 1},
      {"sec", 1},     {"s", 1},        {"minutes", 60},   {"minute", 60}, {"min", 60},    {"m", 60},
      {"hours", 3600}, {"hour", 3600}, {"hr", 3600},      {"h", 3600},   {"days", 86400}, {"day", 86400},
      {"d", 86400},   {"weeks", 604800}, {"week", 604800}, {"w", 604800},
  }};
  text = trimmed(text);
  if (text.empty()) return std::nullopt;
  double seconds = 0;
  std::size_t at = 0;
  // Each turn reads one number with its unit and adds it to the sum: 1h 30min is 3600 + 1800 =
  // 5400 seconds, returned as 540000. The blanks are optional, so 1h30min gives the same.
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ') ++at;
    const std::size_t number_start = at;
    while (at < text.size() && ((text[at] >= '0' && text[at] <= '9') || text[at] == '.')) ++at;
    if (at == number_start) return std::nullopt;
    const double number = std::strtod(std::string(text.substr(number_start, at - number_start)).c_str(), nullptr);
    while (at < text.size() && text[at] == ' ') ++at;
    const std::size_t unit_start = at;
    while (at < text.size() && std::isalpha(static_cast<unsigned char>(text[at]))) ++at;
    const std::string_view unit = text.substr(unit_start, at - unit_start);
    // A number without a unit counts as seconds. 0 marks a unit that is not in the table, since no
    // entry has that factor. Names are compared with their case, so Min is refused.
    double factor = unit.empty() ? 1 : 0;
    for (const auto& [name, value] : units) {
      if (unit == name) factor = value;
    }
    if (factor == 0) return std::nullopt;
    seconds += number * factor;
  }
  if (seconds > 366.0 * 86400) return std::nullopt;
  return static_cast<int>(std::lround(seconds * 100));
}

std::optional<std::vector<int>> calendar_times(std::string_view calendar, std::string& error) {
  static const std::array<std::pair<std::string_view, std::string_view>, 9> shorthands = {{
      {"minutely", "*:*:00"}, {"hourly", "*:00:00"}, {"daily", "00:00:00"}, {"weekly", "00:00:00"},
      {"monthly", "00:00:00"}, {"yearly", "00:00:00"}, {"annually", "00:00:00"}, {"quarterly", "00:00:00"},
      {"semiannually", "00:00:00"},
  }};
  std::string time = "00:00:00";
  const std::string low = lower(trimmed(calendar));
  bool shorthand = false;
  for (const auto& [name, at] : shorthands) {
    if (low == name) {
      time = at;
      shorthand = true;
    }
  }
  if (!shorthand) {
    // The words: a weekday part, a date part, a time part, a time zone;
    // the time part is the one with a colon.
    std::size_t from = 0;
    bool timed = false;
    while (from < low.size()) {
      const std::size_t end = std::min(low.find(' ', from), low.size());
      const std::string word = low.substr(from, end - from);
      from = end + 1;
      // The first word with a colon wins and later ones are ignored: mon *-*-* 12:50 gives 12:50.
      // An expression without such a word, such as mon..fri, keeps the midnight set above.
      if (word.find(':') != std::string::npos && !timed) {
        time = word;
        timed = true;
      }
    }
  }
  // The parts are views into time, which must not change from here on.
  std::vector<std::string_view> parts;
  for (std::size_t from = 0; from <= time.size();) {
    const std::size_t colon = std::min(time.find(':', from), time.size());
    parts.push_back(std::string_view(time).substr(from, colon - from));
    from = colon + 1;
  }
  if (parts.size() < 2 || parts.size() > 3) {
    error = "\"" + std::string(calendar) + "\" has no time of the form HH:MM or HH:MM:SS";
    return std::nullopt;
  }
  // Seconds may have a fraction: kept to the hundredth.
  int fraction = 0;
  std::string_view seconds_part = parts.size() == 3 ? parts[2] : "00";
  if (const std::size_t dot = seconds_part.find('.'); dot != std::string_view::npos) {
    // resize pads or cuts the fraction to two digits: .5 becomes 50 hundredths, and .129 becomes
    // 12, cut and not rounded. The same fraction is added to each time below.
    std::string digits(seconds_part.substr(dot + 1));
    digits.resize(2, '0');
    if (digits.find_first_not_of("0123456789") != std::string::npos) {
      error = "\"" + std::string(calendar) + "\": its seconds' fraction is no number";
      return std::nullopt;
    }
    fraction = std::atoi(digits.c_str());
    seconds_part = seconds_part.substr(0, dot);
  }
  // The fields are read in turn and the first failure skips the rest, so error holds the reason of
  // that one field, and testing seconds is enough to cover all three.
  const auto hours = calendar_field(parts[0], 23, error);
  const auto minutes = hours ? calendar_field(parts[1], 59, error) : std::nullopt;
  const auto seconds = minutes ? calendar_field(seconds_part, 59, error) : std::nullopt;
  if (!seconds) {
    error = "\"" + std::string(calendar) + "\": " + error;
    return std::nullopt;
  }
  std::vector<int> times;
  for (const int h : *hours) {
    for (const int m : *minutes) {
      // 12:50 gives ((12 * 60 + 50) * 60 + 0) * 100 = 4620000. The nesting yields the times in
      // rising order; *:*:00 gives 24 * 60 = 1440 of them.
      for (const int s : *seconds) times.push_back(((h * 60 + m) * 60 + s) * 100 + fraction);
    }
  }
  return times;
}

namespace {

std::string base_of(const std::string& name) {
  const std::size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The service's runs of linepik, each with the timer's starts.
void read_service(std::string_view bytes, const Text& file, const ScheduledRun& timed, ScheduleReading& reading) {
  const std::vector<UnitSetting> settings = unit_settings(bytes);
  const auto add = [&](Severity severity, std::size_t line, const std::string& text, const char* kind) {
    reading.findings.push_back({severity, file, line, text, kind});
  };
  const auto user = last(settings, "Service", "User");
  const auto dynamic = last(settings, "Service", "DynamicUser");
  const auto folder = last(settings, "Service", "WorkingDirectory");
  const auto out = last(settings, "Service", "StandardOutput");
  const auto err = last(settings, "Service", "StandardError");
  for (const UnitSetting& exec : all(settings, "Service", "ExecStart")) {
    // Prefix characters before the path, several in a row as well, are dropped, so that
    // -/usr/bin/linepik is recognised by its path.
    std::string_view command = exec.value;
    while (!command.empty() && std::string_view("@-:+!|").find(command[0]) != std::string_view::npos) command.remove_prefix(1);
    const std::vector<std::string> words = command_words(command);
    if (words.empty()) continue;
    if (!names_linepik(words[0])) {
      // linepik among the arguments suggests that the first word, perhaps a shell or a wrapper,
      // starts it. A word such as linepik.log does not count, as it may be a mere file name.
      const bool mentioned = std::any_of(words.begin() + 1, words.end(), [](const std::string& w) {
        return w.find("linepik") != std::string::npos && w.find("linepik.") == std::string::npos;
      });
      if (mentioned) {
        add(Severity::warning, exec.line, "the checker cannot follow this command (linepik started through " +
                                              words[0] + ") and checked nothing more on this line",
            "schedule_not_followed");
      }
      continue;
    }
    // The copy carries the timer's starts, window and delay with the place they were set; file and
    // line below name the service's command, so a run can point at both files.
    ScheduledRun run = timed;
    run.kind = ScheduleKind::systemd;
    run.file = file;
    run.line = exec.line;
    run.program = words[0];
    // A dynamic user has no name known beforehand, so the name is left empty, whatever User= says.
    // With neither setting the run counts as root's.
    run.user = dynamic && (dynamic->value == "yes" || dynamic->value == "true") ? "" : user ? user->value : "root";
    if (folder) {
      std::string where = folder->value;
      if (where.starts_with('-')) where.erase(0, 1);
      run.folder = where;
    }
    run.search_path = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
    run.path_origin = "systemd's search path";
    reading.runs.push_back(run);
    // Standard error that is not set follows standard output, so StandardOutput=null alone
    // silences both. Sending standard error to the journal or a file is enough to avoid the
    // warning.
    if (out && out->value == "null" && (!err || err->value == "null" || err->value == "inherit")) {
      add(Severity::warning, out->line, "the service's standard output and error both go to null: a failed run "
                                        "leaves no trace; leave StandardError= to the journal",
          "schedule_output_discarded");
    }
  }
}

}  // namespace

ScheduleReading read_systemd_unit(std::string_view bytes, const Text& file, const ReadBeside& read_beside) {
  ScheduleReading reading;
  const std::vector<UnitSetting> settings = unit_settings(bytes);
  // A unit counts as a timer by its settings, not by its file name; a [Timer] heading with nothing
  // set below it does not make one.
  const bool timer = std::any_of(settings.begin(), settings.end(), [](const UnitSetting& s) { return s.section == "Timer"; });
  if (!timer) {
    read_service(bytes, file, {}, reading);
    return reading;
  }
  const auto add = [&](Severity severity, std::size_t line, const std::string& text, const char* kind) {
    reading.findings.push_back({severity, file, line, text, kind});
  };
  ScheduledRun timed;
  timed.times_file = file;
  for (const UnitSetting& calendar : all(settings, "Timer", "OnCalendar")) {
    std::string error;
    const auto times = calendar_times(calendar.value, error);
    if (!times) {
      add(Severity::error, calendar.line, "systemd refuses this calendar time: " + error, "schedule_time");
      continue;
    }
    timed.starts.insert(timed.starts.end(), times->begin(), times->end());
    if (timed.times_line == 0) timed.times_line = calendar.line;
  }
  timed.start_window = 6000;  // AccuracySec='s default, a minute
  if (const auto accuracy = last(settings, "Timer", "AccuracySec")) {
    // An accuracy of zero is raised to one hundredth, so the window is never empty; a value that
    // cannot be read leaves the default minute.
    if (const auto span = systemd_time_span(accuracy->value)) timed.start_window = std::max(*span, 1);
  }
  const auto fixed = last(settings, "Timer", "FixedRandomDelay");
  if (const auto delay = last(settings, "Timer", "RandomizedDelaySec")) {
    const auto span = systemd_time_span(delay->value);
    // A fixed random delay is the same at every run: the starts stay at
    // fixed times.
    if (span && *span > 0 && !(fixed && (fixed->value == "yes" || fixed->value == "true"))) {
      timed.delay = RandomDelay{span};
      timed.times_line = delay->line;
    }
  }
  // nightly.timer starts nightly.service unless Unit= names another. Without Unit=, named_at stays
  // 0, and findings about the service carry that line number.
  std::string service = base_of(file);
  if (service.ends_with(".timer")) service = service.substr(0, service.size() - 6) + ".service";
  std::size_t named_at = 0;
  if (const auto unit = last(settings, "Timer", "Unit")) {
    service = unit->value;
    named_at = unit->line;
  }
  if (!service.ends_with(".service")) {
    add(Severity::warning, named_at, "the timer starts " + (service.empty() ? std::string("a unit named after it") : service) +
                                         ", which the checker cannot find without the name of its .service file",
        "schedule_timer_service");
    return reading;
  }
  const std::size_t slash = file.find_last_of('/');
  const std::string beside = slash == std::string::npos ? service : file.substr(0, slash + 1) + service;
  std::string service_bytes;
  if (!read_beside(beside, service_bytes)) {
    add(Severity::error, named_at, "the timer starts " + service + ", which is not beside it (" + beside +
                                       "): put the service there, or name the timer's service in Unit=",
        "schedule_timer_service");
    return reading;
  }
  read_service(service_bytes, beside, timed, reading);
  return reading;
}

}  // namespace linepik
