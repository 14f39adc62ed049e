/*
 * Reads a Windows scheduled task into runs of linepik with their start times, plus findings on
 * what cannot be read or followed. read_task first fills one ScheduledRun from the triggers and
 * the principal, then goes through the Exec actions, whose runs are copies of it, so that order
 * matters. An action that names linepik becomes a run at once; a .cmd or .bat file is fetched
 * through read_script and passed to read_task_script, which reads it from top to bottom, keeping
 * variables, folder and waits for the linepik lines that follow.
 */
#include "check/schedule_task.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>

#include "check/schedule_shell.h"
#include "common/platform.h"

namespace linepik {
namespace {

std::string lower(std::string_view text) {
  std::string low(text);
  std::transform(low.begin(), low.end(), low.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return low;
}

// HH:MM:SS of an ISO date and time ("2027-01-04T12:50:00"), in hundredths.
std::optional<int> boundary_time(std::string_view text) {
  const std::size_t t = text.find('T');
  // Eight characters must follow the T, which makes the fixed indexes below valid. What comes
  // after them, a fraction or a time zone, is ignored. T12:50:00 gives 4620000.
  if (t == std::string_view::npos || t + 9 > text.size()) return std::nullopt;
  const std::string_view time = text.substr(t + 1, 8);
  if (time[2] != ':' || time[5] != ':') return std::nullopt;
  const auto two = [&](std::size_t at) -> std::optional<int> {
    if (!std::isdigit(static_cast<unsigned char>(time[at])) || !std::isdigit(static_cast<unsigned char>(time[at + 1]))) {
      return std::nullopt;
    }
    return (time[at] - '0') * 10 + (time[at + 1] - '0');
  };
  const auto h = two(0);
  const auto m = two(3);
  const auto s = two(6);
  if (!h || !m || !s || *h > 23 || *m > 59 || *s > 59) return std::nullopt;
  return ((*h * 60 + *m) * 60 + *s) * 100;
}

// The task's user as Windows names it: the well-known service accounts by
// name, any other as given.
std::string user_name(const std::string& id) {
  static const std::map<std::string, std::string> known = {
      {"S-1-5-18", "SYSTEM"}, {"S-1-5-19", "LOCAL SERVICE"}, {"S-1-5-20", "NETWORK SERVICE"}};
  const auto found = known.find(id);
  return found == known.end() ? id : found->second;
}

// The words of a batch line, quotes removed; redirections are words too.
std::vector<std::string> batch_words(std::string_view line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (true) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at >= line.size()) break;
    std::string word;
    bool quoted = false;
    // A quote switches blanks between separators and text and is itself dropped, so "C:\Program
    // Files\linepik.exe" is one word. >nul is one word and > nul is two; read_task_script handles
    // both.
    while (at < line.size() && (quoted || (line[at] != ' ' && line[at] != '\t'))) {
      if (line[at] == '"') quoted = !quoted;
      else word += line[at];
      ++at;
    }
    words.push_back(word);
  }
  return words;
}

// %NAME% replaced by the script's variables; cmd leaves an unknown one.
std::string expanded(std::string_view line, const std::map<std::string, std::string>& variables) {
  std::string out;
  for (std::size_t at = 0; at < line.size();) {
    // Names are looked up in lower case, as set lines store them. For an unknown name just the
    // first % is copied, so its closing % may open the next name: with B alone set, to x, %A%B%
    // becomes %Ax.
    const std::size_t close = line[at] == '%' ? line.find('%', at + 1) : std::string_view::npos;
    if (close != std::string_view::npos) {
      const auto found = variables.find(lower(line.substr(at + 1, close - at - 1)));
      if (found != variables.end()) {
        out += found->second;
        at = close + 1;
        continue;
      }
    }
    out += line[at++];
  }
  return out;
}

// The number after `option` in a PowerShell command, with its unit.
std::optional<double> number_after(std::string_view text, std::string_view option) {
  // Lowering keeps the length, so the position found also holds in text. Digits alone are read: a
  // variable or a sign in that place gives none.
  const std::size_t at = lower(text).find(lower(option));
  if (at == std::string::npos) return std::nullopt;
  std::size_t from = at + option.size();
  while (from < text.size() && text[from] == ' ') ++from;
  std::size_t to = from;
  while (to < text.size() && std::isdigit(static_cast<unsigned char>(text[to]))) ++to;
  if (to == from) return std::nullopt;
  return std::strtod(std::string(text.substr(from, to - from)).c_str(), nullptr);
}

}  // namespace

std::optional<int> task_duration(std::string_view text) {
  if (!text.starts_with('P') || text.size() < 3) return std::nullopt;
  double seconds = 0;
  bool in_time = false;
  std::size_t at = 1;
  while (at < text.size()) {
    // The T opens the time part. H, M and S are refused before it, where M would mean months;
    // years and weeks are refused by the default case. PT9M is 540 seconds, returned as 54000, and
    // P1DT12H gives 12960000.
    if (text[at] == 'T') {
      in_time = true;
      ++at;
      continue;
    }
    const std::size_t from = at;
    while (at < text.size() && (std::isdigit(static_cast<unsigned char>(text[at])) || text[at] == '.')) ++at;
    if (at == from || at >= text.size()) return std::nullopt;
    const double n = std::strtod(std::string(text.substr(from, at - from)).c_str(), nullptr);
    switch (text[at]) {
      case 'D': seconds += n * 86400; break;
      case 'H': if (!in_time) return std::nullopt; seconds += n * 3600; break;
      case 'M': if (!in_time) return std::nullopt; seconds += n * 60; break;
      case 'S': if (!in_time) return std::nullopt; seconds += n; break;
      default: return std::nullopt;
    }
    ++at;
  }
  if (seconds > 366.0 * 86400) return std::nullopt;
  return static_cast<int>(std::lround(seconds * 100));
}

void read_task_script(std::string_view bytes, const Text& file, const ScheduledRun& timed, ScheduleReading& reading) {
  std::map<std::string, std::string> variables;
  std::optional<std::string> folder;
  // Folder, delay and fixed wait carry over from line to line and apply to the runs below them; a
  // run does not clear them. The delay starts as the task's own.
  std::optional<RandomDelay> delay = timed.delay;
  int fixed_wait = 0;
  std::size_t line_number = 0;
  bool found = false;
  for (std::size_t from = 0; from < bytes.size();) {
    const std::size_t end = std::min(bytes.find('\n', from), bytes.size());
    std::string_view raw = bytes.substr(from, end - from);
    from = end + 1;
    ++line_number;
    if (raw.ends_with('\r')) raw.remove_suffix(1);
    // Variables are put in before the line is split, so a value stored by an earlier set line can
    // serve as program, folder or number here.
    const std::string line = expanded(raw, variables);
    std::vector<std::string> words = batch_words(line);
    if (words.empty()) continue;
    // A leading @ only keeps cmd from showing the line; it is dropped so that @echo and
    // @linepik.exe are known by their names.
    if (words[0].starts_with('@')) words[0].erase(0, 1);
    const std::string command = lower(words[0]);
    const auto add = [&](Severity severity, const std::string& text, const char* kind) {
      reading.findings.push_back({severity, file, line_number, text, kind});
    };
    if (command == "rem" || command.starts_with("::") || command == "echo" || command.empty()) continue;
    if (command == "set" && words.size() >= 2) {
      const std::size_t equals = words[1].find('=');
      if (equals != std::string::npos) variables[lower(words[1].substr(0, equals))] = words[1].substr(equals + 1);
      continue;
    }
    if ((command == "cd" || command == "chdir" || command == "pushd") && words.size() >= 2) {
      folder = lower(words[1]) == "/d" && words.size() >= 3 ? words[2] : words[1];
      continue;
    }
    if (command == "timeout" && words.size() >= 3 && lower(words[1]) == "/t") {
      fixed_wait += std::atoi(words[2].c_str()) * 100;
      continue;
    }
    if ((command == "powershell" || command == "pwsh") && lower(line).find("start-sleep") != std::string::npos) {
      if (lower(line).find("get-random") != std::string::npos) {
        const auto most = number_after(line, "-Maximum");
        const bool milliseconds = lower(line).find("-milliseconds") != std::string::npos;
        RandomDelay random;
        // bound is in hundredths: -Maximum 540 gives 540 * 100 = 54000, and -Maximum 540000 with
        // -Milliseconds gives 540000 / 10, the same. Without -Maximum, bound is left as
        // RandomDelay sets it.
        if (most) random.bound = static_cast<int>(std::lround(milliseconds ? *most / 10 : *most * 100));
        delay = random;
      } else if (const auto wait = number_after(line, "-Seconds")) {
        fixed_wait += static_cast<int>(*wait * 100);
      }
      continue;
    }
    if (names_linepik(words[0])) {
      found = true;
      ScheduledRun run = timed;
      run.kind = ScheduleKind::task;
      run.file = file;
      run.line = line_number;
      run.program = words[0];
      run.folder = folder;
      run.delay = delay;
      // The starts moved are the copy's; moving those of timed would count the wait again at the
      // next run. After timeout /t 90, which adds 9000, a start of 4620000 (12:50:00) becomes
      // 4629000 (12:51:30).
      for (int& start : run.starts) start += fixed_wait;
      bool out_null = false;
      bool err_null = false;
      bool err_to_out = false;
      // Redirections are compared as whole words in lower case, so >NUL counts. After a > that
      // stands alone the next word is the target, and a file there takes back an earlier nul.
      for (std::size_t k = 1; k < words.size(); ++k) {
        const std::string word = lower(words[k]);
        if (word == ">nul" || word == "1>nul" || word == ">>nul") out_null = true;
        if (word == "2>nul") err_null = true;
        if (word == "2>&1") err_to_out = true;
        if ((word == ">" || word == "1>") && k + 1 < words.size()) out_null = lower(words[k + 1]) == "nul";
      }
      reading.runs.push_back(run);
      if (out_null && (err_null || err_to_out)) {
        add(Severity::warning, "the run's standard output and error both go to nul: a failed run leaves no trace; "
                               "send them to a log: >>linepik.log 2>&1",
            "schedule_output_discarded");
      }
      continue;
    }
    // Commands that may start linepik in a way not followed here give a warning instead of
    // silence. A line with .log in it is left out, since linepik may just be part of a log's name.
    if (lower(line).find("linepik") != std::string::npos && line.find(".log") == std::string::npos &&
        (command == "if" || command == "for" || command == "call" || command == "start" || command == "cmd")) {
      add(Severity::warning, "the checker cannot follow this line (" + words[0] + ") and checked nothing more on it",
          "schedule_not_followed");
    }
  }
  if (!found) {
    reading.findings.push_back({Severity::warning, file, 0, "starts no run of linepik.exe: nothing to check", "schedule_no_run"});
  }
}

ScheduleReading read_task(const XmlElement& task, const Text& file, const ReadBeside& read_script) {
  ScheduleReading reading;
  const auto add = [&](Severity severity, std::size_t line, const std::string& text, const char* kind) {
    reading.findings.push_back({severity, file, line, text, kind});
  };
  if (task.name != "Task") {
    add(Severity::error, task.line, "is no task: its element is " + task.name + ", not Task", "schedule_task");
    return reading;
  }
  ScheduledRun timed;
  timed.kind = ScheduleKind::task;
  timed.times_file = file;
  timed.start_window = task_start_window;
  if (const XmlElement* triggers = task.child("Triggers")) {
    for (const XmlElement& trigger : triggers->children) {
      if (trigger.name != "TimeTrigger" && trigger.name != "CalendarTrigger") continue;
      if (trigger.text_at("Enabled") == "false") continue;
      const auto base = boundary_time(trigger.text_at("StartBoundary"));
      if (!base) {
        add(Severity::error, trigger.line, "the trigger has no StartBoundary of the form YYYY-MM-DDTHH:MM:SS", "schedule_time");
        continue;
      }
      const auto interval = task_duration(trigger.text_at("Repetition/Interval"));
      const std::string duration_text = trigger.text_at("Repetition/Duration");
      const auto duration = duration_text.empty() ? std::optional<int>(hundredths_per_day) : task_duration(duration_text);
      // Without a duration, or with one that cannot be read, the repetition lasts a day. A longer
      // one is cut to a day, because starts are times of day.
      const int span = std::min(duration.value_or(hundredths_per_day), hundredths_per_day);
      if (interval && *interval > 0) {
        // The remainder carries a start past midnight to the next day's clock: from 23:50
        // (8580000) every 15 minutes (90000), the second start is 8670000 - 8640000 = 30000, which
        // is 00:05.
        for (int at = 0; at < span && at < hundredths_per_day; at += *interval) timed.starts.push_back((*base + at) % hundredths_per_day);
      } else {
        timed.starts.push_back(*base);
      }
      if (timed.times_line == 0) timed.times_line = trigger.line;
      // A random delay of zero, or one that cannot be read, leaves timed.delay as it was.
      if (const auto random = task_duration(trigger.text_at("RandomDelay")); random && *random > 0) {
        timed.delay = RandomDelay{random};
      }
    }
  }
  if (const XmlElement* principals = task.child("Principals")) {
    if (const XmlElement* principal = principals->child("Principal")) timed.user = user_name(principal->text_at("UserId"));
  }
  const XmlElement* actions = task.child("Actions");
  bool any = false;
  // One branch of the choice is a temporary, so the list walked is a copy, and a reference to an
  // action must not outlive the loop.
  for (const XmlElement& action : actions ? actions->children : std::vector<XmlElement>{}) {
    if (action.name != "Exec") continue;
    const std::string command = action.text_at("Command");
    const std::string low = lower(command);
    const std::size_t line = action.child("Command") ? action.child("Command")->line : action.line;
    // Scripts are tested first: a name such as run_linepik.cmd would otherwise meet the last test
    // below and never be read. any is set even where reading fails, as that gives its own finding
    // and needs no second one about a missing run.
    if (low.ends_with(".cmd") || low.ends_with(".bat")) {
      any = true;
      std::string script;
      if (!read_script(command, script)) {
        add(Severity::error, line, "the task runs " + command + ", which cannot be read here: check the task where it runs, "
                                   "or give the script's path",
            "schedule_program");
        continue;
      }
      read_task_script(script, command, timed, reading);
      continue;
    }
    if (names_linepik(command)) {
      any = true;
      ScheduledRun run = timed;
      run.file = file;
      run.line = line;
      run.program = command;
      if (const std::string folder = action.text_at("WorkingDirectory"); !folder.empty()) run.folder = folder;
      reading.runs.push_back(run);
      continue;
    }
    if (low.find("linepik") != std::string::npos || lower(action.text_at("Arguments")).find("linepik") != std::string::npos) {
      any = true;
      add(Severity::warning, line, "the checker cannot follow this action (linepik started through " + command +
                                       ") and checked nothing more there",
          "schedule_not_followed");
    }
  }
  if (!any) add(Severity::warning, task.line, "starts no run of linepik.exe: nothing to check", "schedule_no_run");
  return reading;
}

}  // namespace linepik
