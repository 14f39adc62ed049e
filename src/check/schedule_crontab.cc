/*
 * Turns a crontab's text into the LINEPIK runs it starts and the findings made on the way.
 * read_crontab goes from top to bottom and carries SHELL, PATH and MAILTO along, so a setting
 * counts for the entries below it. An entry's words go to cron_times, which has cron_field_values
 * expand the time fields; its command goes, with \% undone, to read_shell_command, whose runs
 * become ScheduledRun records. Refused times, or a command that cannot be followed, give a finding
 * and no run. crontab_has_user_field uses the same helpers to tell a system crontab from a user's,
 * the distinction read_crontab takes as `system`.
 */
#include "check/schedule_crontab.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>

#include "check/schedule_shell.h"

namespace linepik {
namespace {

// Both bounds are inclusive, and `low` is also the value of the first name: jan is 1, sun is 0.
// `what` goes into the error texts.
struct FieldRange {
  int low;
  int high;
  const std::array<std::string_view, 12>* names;  // by value from `low`; none where the field has none
  const char* what;
};

constexpr std::array<std::string_view, 12> month_names = {"jan", "feb", "mar", "apr", "may", "jun",
                                                          "jul", "aug", "sep", "oct", "nov", "dec"};
// Sized like the months so that both tables fit FieldRange::names; the five places after sat stay
// empty, and field_number passes over them.
constexpr std::array<std::string_view, 12> day_names = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};

FieldRange range_of(CronField which) {
  switch (which) {
    case CronField::minute: return {0, 59, nullptr, "minute"};
    case CronField::hour: return {0, 23, nullptr, "hour"};
    case CronField::day_of_month: return {1, 31, nullptr, "day of the month"};
    case CronField::month: return {1, 12, &month_names, "month"};
    // Cron takes both 0 and 7 for Sunday, so 7 is accepted here and cron_field_values turns it
    // into 0.
    case CronField::day_of_week: return {0, 7, &day_names, "day of the week"};
  }
  return {0, 0, nullptr, ""};
}

// Reads one number or name and gives none for anything else, signs and blanks included. Names
// match in any case: "Mar" is at place 2 of month_names, and with `low` 1 that makes 3.
std::optional<int> field_number(std::string_view text, const FieldRange& range) {
  if (range.names && text.size() == 3) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (std::size_t k = 0; k < range.names->size(); ++k) {
      if (!(*range.names)[k].empty() && (*range.names)[k] == lower) return range.low + static_cast<int>(k);
    }
  }
  // Digits alone, and three at most, keep std::stoi from throwing; the range test below does the
  // real narrowing, so 60 passes here and is refused as a minute.
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  const int value = std::stoi(std::string(text));
  if (value < range.low || value > range.high) return std::nullopt;
  return value;
}

// Stops after `most` words, so the rest of a long command is not split. The words are views into
// `line` and hold as long as its bytes do.
std::vector<std::string_view> words_of(std::string_view line, std::size_t most) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (words.size() < most) {
    at = line.find_first_not_of(" \t", at);
    if (at == std::string_view::npos) break;
    // The last word of a line may have no blank after it; std::min turns that npos into the line's
    // size.
    const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

// Where the command starts: after `skip` words.
std::size_t command_start(std::string_view line, std::size_t skip) {
  std::size_t at = 0;
  for (std::size_t k = 0; k < skip; ++k) {
    at = line.find_first_not_of(" \t", at);
    at = at == std::string_view::npos ? line.size() : std::min(line.find_first_of(" \t", at), line.size());
  }
  const std::size_t start = line.find_first_not_of(" \t", at);
  return start == std::string_view::npos ? line.size() : start;
}

// NAME=VALUE (blanks around = allowed), a value in quotes unquoted.
std::optional<std::pair<std::string, std::string>> environment_line(std::string_view line) {
  std::size_t end = 0;
  while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_')) ++end;
  // A name has at least one character and no leading digit, which keeps entries such as "30 4 * *
  // *" from being taken for settings. `end` is tested first, so line[0] is not read on an empty
  // line.
  if (end == 0 || (line[0] >= '0' && line[0] <= '9')) return std::nullopt;
  std::size_t equals = line.find_first_not_of(" \t", end);
  if (equals == std::string_view::npos || line[equals] != '=') return std::nullopt;
  std::string_view value = line.substr(equals + 1);
  value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  // The size test keeps a lone quote character from counting as its own pair. MAILTO="" comes out
  // as an empty value, which is not the same to read_crontab as no MAILTO line.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::pair{std::string(line.substr(0, end)), std::string(value)};
}

// The minute and hour fields a nickname stands for. The minute takes one character, so the hour
// starts at index 2, where cron_times cuts. Days and months are left out because CronTimes holds
// times of day: @yearly and @daily both give 0:00.
const std::array<std::pair<std::string_view, std::string_view>, 8> nicknames = {{
    {"@yearly", "0 0"}, {"@annually", "0 0"}, {"@monthly", "0 0"}, {"@weekly", "0 0"},
    {"@daily", "0 0"},  {"@midnight", "0 0"}, {"@hourly", "0 *"},  {"@reboot", ""},
}};

}  // namespace

// Expands the field item by item into a sorted set, so overlapping items count once: "1-3,2" gives
// 1, 2, 3. The first bad item ends the reading with its reason in `error`.
std::optional<std::vector<int>> cron_field_values(std::string_view field, CronField which, std::string& error) {
  const FieldRange range = range_of(which);
  std::set<int> values;
  std::size_t from = 0;
  // With <= an empty field, or one that ends in a comma, still yields a last empty item, which
  // field_number refuses; with < it would pass unnoticed.
  while (from <= field.size()) {
    const std::size_t comma = std::min(field.find(',', from), field.size());
    std::string_view item = field.substr(from, comma - from);
    from = comma + 1;
    int step = 1;
    bool stepped = false;
    if (const std::size_t slash = item.find('/'); slash != std::string_view::npos) {
      const std::string_view step_text = item.substr(slash + 1);
      // A step of 0 would keep the loop that collects the values from ever moving on. The limit of
      // three digits keeps std::stoi in range.
      if (step_text.empty() || step_text.size() > 3 || step_text.find_first_not_of("0123456789") != std::string_view::npos ||
          std::stoi(std::string(step_text)) == 0) {
        error = "the " + std::string(range.what) + " field's step \"" + std::string(step_text) + "\" is no number from 1";
        return std::nullopt;
      }
      step = std::stoi(std::string(step_text));
      stepped = true;
      item = item.substr(0, slash);
    }
    int low = range.low;
    // For the weekday, * ends at 6, since 7 would be Sunday a second time.
    int high = which == CronField::day_of_week ? 6 : range.high;
    if (item != "*") {
      const std::size_t dash = item.find('-');
      const auto first = field_number(item.substr(0, dash), range);
      // Without a dash the item is a single value, but a step opens it up to the field's end:
      // minute 5/10 gives 5, 15, 25, 35, 45, 55.
      const auto last = dash == std::string_view::npos ? (stepped ? std::optional<int>(high) : first)
                                                       : field_number(item.substr(dash + 1), range);
      if (!first || !last) {
        error = "\"" + std::string(item) + "\" is no " + range.what + " (" + std::to_string(range.low) + " to " +
                std::to_string(range.high) + (range.names ? ", or its name" : "") + ")";
        return std::nullopt;
      }
      if (*last < *first) {
        error = "the " + std::string(range.what) + " range \"" + std::string(item) + "\" ends before it starts";
        return std::nullopt;
      }
      low = *first;
      high = *last;
    }
    // Weekday 5-7 becomes 5, 6 and 0.
    for (int v = low; v <= high; v += step) values.insert(which == CronField::day_of_week && v == 7 ? 0 : v);
  }
  return std::vector<int>(values.begin(), values.end());
}

// `words` may be cut short: the callers here pass at most 7, enough for five times, a user and the
// first word of a command.
std::optional<CronTimes> cron_times(const std::vector<std::string_view>& words, std::string& error) {
  if (!words.empty() && words[0].starts_with('@')) {
    for (const auto& [name, fields] : nicknames) {
      if (words[0] != name) continue;
      CronTimes times;
      times.fields = 1;
      if (!fields.empty()) {
        // The fields in the table are known to parse, so `hours` needs no test. @hourly gives 0,
        // 60 and so on to 1380; @daily gives 0.
        const auto hours = cron_field_values(fields.substr(2), CronField::hour, error);
        for (const int hour : *hours) times.minutes_of_day.push_back(hour * 60);
      }
      return times;
    }
    error = "\"" + std::string(words[0]) + "\" is none of cron's @reboot, @yearly, @annually, @monthly, @weekly, "
            "@daily, @midnight, @hourly";
    return std::nullopt;
  }
  if (words.size() < 6) {
    error = "an entry has five time fields and a command";
    return std::nullopt;
  }
  const auto minutes = cron_field_values(words[0], CronField::minute, error);
  if (!minutes) return std::nullopt;
  const auto hours = cron_field_values(words[1], CronField::hour, error);
  if (!hours) return std::nullopt;
  // Days and months are read for their errors alone: a bad one makes cron refuse the entry, but
  // their values have no place in a time of day.
  if (!cron_field_values(words[2], CronField::day_of_month, error) || !cron_field_values(words[3], CronField::month, error) ||
      !cron_field_values(words[4], CronField::day_of_week, error)) {
    return std::nullopt;
  }
  CronTimes times;
  // Both lists are sorted, so the times rise too: minutes 0,30 with hours 4-5 give 240, 270, 300,
  // 330.
  for (const int hour : *hours) {
    for (const int minute : *minutes) times.minutes_of_day.push_back(hour * 60 + minute);
  }
  return times;
}

// One matching entry settles it. Settings, comments and entries with refused times tell nothing
// and are passed over.
bool crontab_has_user_field(std::string_view bytes, const std::function<bool(const std::string&)>& is_account) {
  for (std::size_t from = 0; from < bytes.size();) {
    const std::size_t end = std::min(bytes.find('\n', from), bytes.size());
    const std::string_view line = bytes.substr(from, end - from);
    from = end + 1;
    const auto words = words_of(line, 7);
    if (words.empty() || words[0].starts_with('#') || environment_line(line)) continue;
    std::string error;
    const auto times = cron_times(words, error);
    // Two words must follow the times, so "0 5 * * * linepik" does not make the crontab a system
    // one even where linepik is an account.
    if (!times || words.size() < times->fields + 2) continue;
    if (is_account(std::string(words[times->fields]))) return true;
  }
  return false;
}

ScheduleReading read_crontab(std::string_view bytes, const Text& file, bool system, const std::string& user) {
  ScheduleReading reading;
  std::string shell = "/bin/sh";
  std::string path = "/usr/bin:/bin";
  std::string path_origin = "cron's PATH";
  // None means that no MAILTO line was seen, an empty string that mail is turned off; `lost` below
  // depends on the difference.
  std::optional<std::string> mail_to;
  std::size_t line_number = 0;
  for (std::size_t from = 0; from < bytes.size();) {
    const std::size_t end = std::min(bytes.find('\n', from), bytes.size());
    std::string_view line = bytes.substr(from, end - from);
    from = end + 1;
    ++line_number;
    // A carriage return from Windows line ends would otherwise stick to the last word or to a
    // setting's value.
    if (line.ends_with('\r')) line.remove_suffix(1);
    const auto add = [&](Severity severity, const std::string& text, const char* kind) {
      reading.findings.push_back({severity, file, line_number, text, kind});
    };
    const auto words = words_of(line, 7);
    if (words.empty() || words[0].starts_with('#')) continue;
    if (const auto variable = environment_line(line)) {
      if (variable->first == "SHELL") shell = variable->second;
      if (variable->first == "PATH") {
        path = variable->second;
        path_origin = "the crontab's PATH";
      }
      if (variable->first == "MAILTO") mail_to = variable->second;
      continue;
    }
    std::string error;
    const auto times = cron_times(words, error);
    // With refused times nothing is skipped and the whole line stands for the command, so a
    // LINEPIK entry with a bad time field still gets past the test below and is reported.
    const std::size_t command_at = command_start(line, times ? times->fields + (system ? 1 : 0) : 0);
    const std::string_view raw_command = line.substr(command_at);
    // Not a LINEPIK job: not this checker's to judge.
    if (raw_command.find("linepik") == std::string_view::npos && line.find("linepik") == std::string_view::npos) continue;
    if (!times) {
      add(Severity::error, "cron refuses this line: " + error, "schedule_time");
      continue;
    }
    std::string run_user = user;
    if (system) {
      // "0 5 * * * linepik" in a system crontab ends here: linepik fills the user's place, and no
      // command is left.
      if (words.size() < times->fields + 2) {
        add(Severity::error, "cron refuses this line: a system crontab's entry names its user after the times, "
            "then the command", "schedule_time");
        continue;
      }
      run_user = std::string(words[times->fields]);
    }
    // Cron ends the command at the first % not escaped as \%, and gives
    // what follows as standard input; \% is a %.
    std::string command;
    // An unescaped % is reported but kept, and the loop goes on, so the shell reading below still
    // sees the rest of the line.
    for (std::size_t k = 0; k < raw_command.size(); ++k) {
      if (raw_command[k] == '\\' && k + 1 < raw_command.size() && raw_command[k + 1] == '%') {
        command += '%';
        ++k;
      } else {
        if (raw_command[k] == '%') {
          add(Severity::error, "column " + std::to_string(command_at + k + 1) +
                                   ": cron ends the command at this % and gives the rest as standard input; "
                                   "write \\% for a %",
              "schedule_percent");
        }
        command += raw_command[k];
      }
    }
    // For a bare name find_last_of gives npos, and npos + 1 is 0, so "sh" and "/bin/sh" both give
    // "sh".
    const std::string shell_name = shell.substr(shell.find_last_of('/') + 1);
    if (shell_name == "sh" || shell_name == "dash") {
      if (const auto at = random_variable_at(command)) {
        add(Severity::error, "$RANDOM, used from column " + std::to_string(command_at + *at + 1) + ", is bash's: cron runs the command with " + shell +
                                 ", which is dash on Debian, where it is empty and the delay is 0 s; put SHELL=/bin/bash "
                                 "above this line, or take the delay from awk: sleep \"$(awk 'BEGIN { srand(); print "
                                 "int(rand() * 54000) / 100 }')\"",
            "schedule_random_variable");
      }
    }
    const ShellReading shell_reading = read_shell_command(command);
    if (!shell_reading.not_followed.empty()) {
      add(Severity::warning, "the checker cannot follow this command (" + shell_reading.not_followed +
                                 ") and checked nothing more on this line",
          "schedule_not_followed");
      continue;
    }
    for (const ShellRun& run : shell_reading.runs) {
      ScheduledRun scheduled;
      scheduled.kind = ScheduleKind::crontab;
      scheduled.file = file;
      scheduled.line = line_number;
      scheduled.user = run_user;
      scheduled.folder = run.folder;
      scheduled.program = run.program;
      scheduled.search_path = path;
      scheduled.path_origin = path_origin;
      // Minutes become hundredths of a second: 4:30 is minute 270, or 1620000, and a `sleep 5`
      // before the run adds 500. For @reboot there are no minutes, and `starts` stays empty.
      for (const int minute : times->minutes_of_day) scheduled.starts.push_back(minute * 6000 + run.fixed_wait);
      scheduled.start_window = cron_start_window;
      scheduled.delay = run.delay;
      reading.runs.push_back(scheduled);
      // Cron mails what a job prints, unless MAILTO="": a job whose standard
      // output and error both end nowhere leaves no trace of a failure.
      const auto lost = [&](const std::string& where) { return where == "null" || (where == "inherited" && mail_to == ""); };
      // Both streams have to be lost: a run with standard error in a file or a pipe gets no
      // warning. Without a MAILTO line `mail_to == ""` is false, so inherited output counts as
      // mailed.
      if (lost(run.out) && lost(run.err)) {
        add(Severity::warning, std::string("the run's standard output and error both go ") +
                                   (run.out == "null" && run.err == "null" ? "to /dev/null" : "nowhere (MAILTO=\"\" mails nothing)") +
                                   ": a failed run leaves no trace; send standard error to a log: 2>>linepik.log in its "
                                   "folder, or 2>&1 | logger -t linepik",
            "schedule_output_discarded");
      }
    }
  }
  return reading;
}

}  // namespace linepik
