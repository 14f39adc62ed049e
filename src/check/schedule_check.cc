/*
 * Checks a schedule file (crontab, systemd unit, Windows task or task script) for what would keep
 * its linepik runs from starting or from showing all their lines. The file's kind is judged from
 * its name and first bytes, the reader for that kind turns it into runs and findings, and
 * RunChecker then tests each run's user, folder, program and start times in that order, adding to
 * the same findings. Files, accounts, folders and programs are reached through the ScheduleSeam,
 * some of whose functions may be unset; the tests that need those are then skipped. Times and
 * delays are integers in hundredths of a second.
 */
#include "check/schedule_check.h"

#include <algorithm>
#include <cstdio>

#include "check/day_draws.h"
#include "check/schedule_crontab.h"
#include "check/schedule_systemd.h"
#include "check/schedule_task.h"
#include "choice/line_count.h"
#include "common/text_checks.h"

namespace linepik {
namespace {

// Empty both for a name without a slash and for one directly under the root.
std::string folder_of(const std::string& name) {
  const std::size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? "" : name.substr(0, slash);
}

std::string base_of(const std::string& name) {
  const std::size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Joins without looking for an absolute name, so callers test for one first: "/srv" and "/etc/x"
// would give "/srv//etc/x". A name of "." or nothing gives the folder itself.
std::string joined(const std::string& folder, std::string name) {
  while (name.starts_with("./")) name.erase(0, 2);
  if (name.empty() || name == ".") return folder;
  return folder + (folder.ends_with('/') ? "" : "/") + name;
}

// The shortest time between two starts, round the day.
int interval_of(std::vector<int> starts) {
  std::sort(starts.begin(), starts.end());
  // A time listed twice would otherwise leave a gap of 0, and no delay is shorter than that.
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  if (starts.size() < 2) return hundredths_per_day;
  // The gap over midnight, from the last start to the first of the next day. Starts at 09:00 and
  // 17:00 give 16 hours here, and the loop then lowers it to the 8 hours between them.
  int gap = starts.front() + hundredths_per_day - starts.back();
  for (std::size_t k = 1; k < starts.size(); ++k) gap = std::min(gap, starts[k] - starts[k - 1]);
  return gap;
}

// The distinct lines runs at `starts` draw, each starting within `window`
// hundredths after its time.
std::size_t reach(const std::vector<int>& starts, int window, std::int16_t line_count) {
  std::vector<StartWindow> windows;
  windows.reserve(starts.size());
  for (const int start : starts) windows.push_back({start, window});
  return draws_in_windows(windows, line_count).distinct_lines();
}

// The shortest of the usual delays that reaches as many lines as runs at
// every time of the day do, below the time between runs; none when even
// the longest of those leaves some out.
std::optional<int> delay_reaching_all(const ScheduledRun& run, std::int16_t line_count, std::size_t day_reach) {
  // Must stay in ascending order: the loop stops at the first delay that is too long and returns
  // the first that suffices. Runs 15 minutes apart try delays up to 600 s; 900 s equals the
  // interval and ends the search.
  static constexpr int seconds[] = {1, 2, 5, 10, 15, 20, 30, 45, 60, 90, 120, 180, 240, 300, 420, 540, 600, 900, 1200, 1800, 2700, 3300, 3600, 7200, 10800, 21600, 43200};
  const int interval = interval_of(run.starts);
  for (const int delay : seconds) {
    if (delay * 100 >= interval) break;
    // The + 1 counts the start exactly on time, so a start window of 0 with no delay is still one
    // instant. The table is in seconds, the result in hundredths.
    if (reach(run.starts, run.start_window + 1 + delay * 100, line_count) >= day_reach) return delay * 100;
  }
  return std::nullopt;
}

std::string start_window_text(const ScheduledRun& run) {
  switch (run.kind) {
    case ScheduleKind::crontab:
      return "cron starts a job 0.00 to " + duration_text(run.start_window) + " after its minute";
    case ScheduleKind::systemd:
      return "the timer starts it up to AccuracySec=" + duration_text(run.start_window) + " after its time";
    case ScheduleKind::task:
      return "Task Scheduler is taken to start it up to " + duration_text(run.start_window) + " after its time";
  }
  return {};
}

// The cast to unsigned char matters: tolower is undefined for a negative char, which a byte above
// 127 can be.
bool is_script(const std::string& name) {
  std::string low = name;
  std::transform(low.begin(), low.end(), low.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return low.ends_with(".cmd") || low.ends_with(".bat");
}

// Gives the user something to paste, in the unit each scheduler takes. A delay of 150 hundredths
// is rounded up to 2 whole seconds for systemd and for RandomDelay, and is 1500 milliseconds for
// PowerShell.
std::string delay_fix(const ScheduledRun& run, int hundredths) {
  switch (run.kind) {
    case ScheduleKind::crontab:
      // This text goes into a crontab line, so it must hold no %, which cron turns into a line
      // end.
      return "sleep \"$(awk 'BEGIN { srand(); print int(rand() * " + std::to_string(hundredths) +
             ") / 100 }')\" && before " + run.program;
    case ScheduleKind::systemd:
      return "RandomizedDelaySec=" + std::to_string((hundredths + 99) / 100) + " in the timer's [Timer]";
    case ScheduleKind::task:
      if (is_script(run.file)) {
        return "powershell -NoProfile -NonInteractive -Command \"Start-Sleep -Milliseconds (Get-Random -Maximum " +
               std::to_string(hundredths * 10) + ")\" before the run, as linepik-task.cmd has";
      }
      return "<RandomDelay>PT" + std::to_string((hundredths + 99) / 100) + "S</RandomDelay> in the trigger";
  }
  return {};
}

// The folder named is the one the scheduler falls back to when none is set, and differs by kind:
// home for cron, / for a systemd service, System32 for a task. Without an account the home folder
// is described, not named.
std::string no_folder_text(const ScheduledRun& run, const std::optional<Account>& account) {
  const std::string home = account ? account->home : "";
  switch (run.kind) {
    case ScheduleKind::crontab:
      return "LINEPIK.CFG is read from the job's current folder, which is then " +
             (account ? "~" + account->name + " (" + home + ")" : std::string("the user's home folder")) +
             ": put cd /srv/screens && before " + run.program + ", with the folder of LINEPIK.CFG";
    case ScheduleKind::systemd:
      return "LINEPIK.CFG is read from the service's current folder, which is then / : add "
             "WorkingDirectory=/srv/screens to [Service], with the folder of LINEPIK.CFG";
    case ScheduleKind::task:
      if (is_script(run.file)) {
        return "LINEPIK.CFG is read from the task's current folder, which is then C:\\Windows\\System32: put "
               "cd /d \"C:\\Screens\" before the program, with the folder of LINEPIK.CFG, as linepik-task.cmd has";
      }
      return "LINEPIK.CFG is read from the task's current folder, which is then C:\\Windows\\System32: run "
             "linepik-task.cmd, which changes to the screens' folder first, or give the action a start-in folder "
             "(WorkingDirectory)";
  }
  return {};
}

// Judged by form alone: a backslash anywhere, or a colon as the second character, as in
// "C:\Screens" or "C:x".
bool is_windows_path(const std::string& path) {
  return path.find('\\') != std::string::npos || (path.size() >= 2 && path[1] == ':');
}

// Checks one run at a time and appends what it finds to the shared result. It keeps references to
// the seam and the result, so both must outlive it.
class RunChecker {
 public:
  RunChecker(const ScheduleSeam& seam, CheckResult& result) : seam_(seam), result_(result) {}

  // Stops early where later tests would have nothing to stand on: without an account there is no
  // job, and without a readable folder there is no line count for check_reach. The program is
  // still checked when the folder is missing or refused, so that one pass reports both.
  void check(const ScheduledRun& run) {
    const auto add = [&](Severity severity, const std::string& text, const char* kind) {
      result_.findings.push_back({severity, run.file, run.line, text, kind});
    };
    // A run that names no user is taken to be the current user's, where the seam can tell who that
    // is; otherwise the user stays empty and no account is looked up.
    const std::string user = run.user.empty() && seam_.current_user ? seam_.current_user() : run.user;
    std::optional<Account> account;
    // A task's user is a Windows account, not one of this system's.
    if (seam_.account && !user.empty() && run.kind != ScheduleKind::task) {
      account = seam_.account(user);
      if (!account) {
        add(Severity::error, "the job's user " + user + " has no account here: the job never runs; make the account "
            "(useradd --system " + shell_word(user) + ") or name one that is there",
            "schedule_user");
        return;
      }
    }
    if (!run.folder) {
      check_program(run, "", add);
      add(Severity::error, no_folder_text(run, account), "schedule_no_folder");
      return;
    }
    std::string folder = *run.folder;
    // A Windows folder cannot be opened from another system, so this is a warning that the check
    // is incomplete, not an error in the schedule.
    if (!seam_.windows && is_windows_path(folder)) {
      add(Severity::warning, "the run's folder " + folder + " is a Windows folder: check the task on Windows "
          "(linepik-check.exe --schedule FILE), where the folder is",
          "schedule_windows_folder");
      return;
    }
    if (account && (folder == "~" || folder.starts_with("~/"))) {
      // The min keeps substr within range: "~" has length 1, and a start of 2 would throw. "~"
      // gives the home folder itself, "~/screens" the folder screens in it.
      folder = joined(account->home, folder.substr(std::min<std::size_t>(folder.size(), 2)));
    } else if (account && !folder.starts_with('/') && run.kind != ScheduleKind::task) {
      folder = joined(account->home, folder);
    }
    // The folder is checked with the job's user in mind. A non-empty refused ends the run's check;
    // a non-empty checked_as means another user's rights were used, so the findings still count
    // but get a warning beside them.
    FolderCheck checked = seam_.check_folder(folder, user);
    if (!checked.refused.empty()) {
      check_program(run, folder, add);
      add(Severity::error, "the job's folder " + folder + ": " + checked.refused, "schedule_folder");
      return;
    }
    if (!checked.checked_as.empty() && run.kind == ScheduleKind::task) {
      add(Severity::warning, "the folder " + folder + " was checked as the current user, not as the task's user " + user +
                                 ", whose rights the checker cannot take: that user must read LINEPIK.CFG and the data "
                                 "file and write the screens (docs/windows.md, Task Scheduler)",
          "schedule_checked_as_other");
    } else if (!checked.checked_as.empty()) {
      add(Severity::warning, "the folder " + folder + " was checked as " + checked.checked_as + ", not as the job's user " +
                                 user + ": what that user may read and write can differ; check as root" +
                                 (user == "root" ? "" : ", or as " + user),
          "schedule_checked_as_other");
    }
    for (Finding finding : checked.result.findings) {
      // The folder's findings name files relative to that folder; with several runs in one report,
      // the folder must be part of the name to tell them apart.
      finding.file = shown_folder_name(folder, finding.file);
      result_.findings.push_back(finding);
    }
    check_program(run, folder, add);
    // Start times can stand in another file than the run itself. Where times_file is set, findings
    // about the times point there, to the line that has to change.
    const auto add_at_times = [&](Severity severity, const std::string& text, const char* kind) {
      if (run.times_file.empty()) return add(severity, text, kind);
      result_.findings.push_back({severity, run.times_file, run.times_line, text, kind});
    };
    check_reach(run, checked.result.line_count, add_at_times);
  }

 private:
  // An absolute name, Unix or Windows, is kept as it is; an empty one becomes the folder.
  static Text shown_folder_name(const std::string& folder, const Text& file) {
    if (!file.empty() && (file[0] == '/' || file[0] == '\\' || (file.size() >= 2 && file[1] == ':'))) return file;
    return joined(folder, file);
  }

  // Looks for the program as the scheduler would: a name with a separator is a path, taken from
  // the run's folder if relative, and a bare name is searched for on the run's own search path,
  // not the checker's.
  template <typename Add>
  void check_program(const ScheduledRun& run, const std::string& folder, const Add& add) {
    if (!seam_.program) return;
    const std::string& program = run.program;
    const bool windows_path = is_windows_path(program);
    // Nothing can be said about a Windows program from another system.
    if (windows_path && !seam_.windows) return;
    if (program.find('/') != std::string::npos || windows_path) {
      const std::string path = program.starts_with('/') || windows_path ? program : joined(folder, program);
      const ProgramState state = seam_.program(path);
      if (state == ProgramState::missing) {
        // For a name like "C:x" without a separator, npos + 1 wraps to 0 and the whole name is
        // searched for.
        const std::string found = found_anywhere(program.substr(program.find_last_of("/\\") + 1));
        add(Severity::error, "the program " + path + " is not there: name it by its full path" +
                                 (found.empty() ? std::string() : ", " + found),
            "schedule_program");
      } else if (state == ProgramState::not_executable) {
        add(Severity::error, "the program " + path + " may not be run (no execute permission): chmod +x " + shell_word(path),
            "schedule_program");
      }
      return;
    }
    const std::string on_path = found_on(run.search_path, program);
    if (!on_path.empty()) return;
    // A second, wider search that serves the message alone: finding the program elsewhere does not
    // clear the error, since the job would still not find it.
    const std::string found = found_anywhere(program);
    add(Severity::error, program + " is not on " + run.path_origin + " (" + run.search_path + ")" +
                             (found.empty() ? ", nor anywhere the checker looked: name it by its full path"
                                            : ": name it by its full path, " + found),
        "schedule_program");
  }

  // Returns the first executable match in the order of the list. A file that is there but may not
  // be run is passed over, and empty entries are skipped. Calls the seam's program function
  // without testing it, so check_program tests it first.
  std::string found_on(const std::string& search_path, const std::string& program) const {
    // The <= lets the loop handle an empty list or a trailing colon as an empty entry; after the
    // last entry, from is one past the size and the loop ends.
    for (std::size_t from = 0; from <= search_path.size();) {
      const std::size_t end = std::min(search_path.find(':', from), search_path.size());
      const std::string folder = search_path.substr(from, end - from);
      from = end + 1;
      if (folder.empty()) continue;
      std::string path = joined(folder, program);
      if (seam_.program(path) == ProgramState::executable) return path;
    }
    return {};
  }

  std::string found_anywhere(const std::string& program = "linepik") const {
    // The usual system folders come before the checker's own path, so a standard location is the
    // one suggested when both have the program.
    return found_on("/usr/local/bin:/usr/bin:/bin:/usr/local/sbin:/usr/sbin:/sbin:" + seam_.checker_path, program);
  }

  // The line drawn follows the time of day, so runs at a few fixed times can show just a few of
  // the lines. This counts the lines the run's start windows can draw and, if the whole day would
  // draw more, suggests a random delay that widens them.
  template <typename Add>
  void check_reach(const ScheduledRun& run, std::int16_t line_count, const Add& add) {
    if (run.starts.empty() || line_count < 1) return;
    const int interval = interval_of(run.starts);
    // Two different absences: no delay at all is a bound of 0, while a delay whose bound could not
    // be told leaves this empty and ends the check below.
    const std::optional<int> bound = run.delay ? run.delay->bound : std::optional<int>(0);
    // A delay as long as the gap lets one run slip past the next: 15 minutes of delay on runs 15
    // minutes apart is already too long.
    if (run.delay && bound && *bound >= interval) {
      add(Severity::warning, "the random delay of up to " + duration_text(*bound) + " is not shorter than the time between runs, " +
                                 duration_text(interval) + ": runs bunch and skip; keep it below " + duration_text(interval),
          "schedule_delay_too_long");
      return;
    }
    // A delay of a second or more is accepted without counting lines; below that, the count
    // decides.
    if (!bound || *bound >= 100) return;
    const auto drawable = static_cast<std::size_t>(std::min<std::int64_t>(line_count, choosable_lines));
    const std::size_t shown = reach(run.starts, run.start_window + 1 + *bound, line_count);
    // Not every line is drawn by a start of the day: the goal is as many
    // as the whole day's starts draw.
    const std::size_t day_reach = draws_of_the_day(line_count).distinct_lines();
    if (shown >= day_reach) return;
    const std::optional<int> reaching = delay_reaching_all(run, line_count, day_reach);
    // Says plainly "all" when the day's starts can draw each line that may be chosen, and
    // otherwise gives the smaller number, so the message promises no more than a delay can reach.
    const std::string all = day_reach == drawable ? "all" : "all " + std::to_string(day_reach) + " that runs at any time of day show";
    std::string text = std::string(run.delay ? "the random delay, of up to " + duration_text(*bound) + ", is shorter than a second"
                                             : "the run starts without a random delay") +
                       ": runs at these times show at most " + std::to_string(shown) + " of the " +
                       std::to_string(drawable) + " lines (" + start_window_text(run) +
                       ", and the draw follows the time of day); ";
    if (reaching) {
      text += "a random delay of up to " + duration_text(*reaching) + " reaches " + all + ": " + delay_fix(run, *reaching);
    } else {
      // No listed delay reaches everything, so offer the longest sensible one: a minute less than
      // the gap, or half of it when the gap is a minute or less. Runs 15 minutes apart get 14
      // minutes, runs a minute apart 30 seconds.
      const int longest = interval - 6000 > 0 ? interval - 6000 : interval / 2;
      text += "a random delay of up to " + duration_text(longest) + " reaches " +
              std::to_string(reach(run.starts, run.start_window + 1 + longest, line_count)) + ": " + delay_fix(run, longest);
    }
    add(Severity::warning, text, "schedule_reach");
  }

  const ScheduleSeam& seam_;
  CheckResult& result_;
};

// Decided by the first line that is neither blank nor a comment, so a crontab with a bracket
// further down is not taken for a unit file.
bool starts_with_section(std::string_view bytes) {
  for (std::size_t from = 0; from < bytes.size();) {
    const std::size_t end = std::min(bytes.find('\n', from), bytes.size());
    std::string_view line = bytes.substr(from, end - from);
    from = end + 1;
    // On a blank line find_first_not_of gives npos, and the min turns that into removing the whole
    // line. Counting \r as blank handles files with CR LF.
    line.remove_prefix(std::min(line.find_first_not_of(" \t\r"), line.size()));
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    return line[0] == '[';
  }
  return false;
}

}  // namespace

// Whole minutes are tested first, since they are whole seconds too: 6000 gives "1 min", 9000 "90
// s", 105 "1.05 s". The test for more than 0 makes zero "0 s" rather than "0 min".
std::string duration_text(int hundredths) {
  if (hundredths % 6000 == 0 && hundredths > 0) return std::to_string(hundredths / 6000) + " min";
  if (hundredths % 100 == 0) return std::to_string(hundredths / 100) + " s";
  char text[32];
  std::snprintf(text, sizeof text, "%d.%02d s", hundredths / 100, hundredths % 100);
  return text;
}

// The order decides: clear marks in the content or the extension come first, and whatever matches
// nothing is a user's crontab. check_schedule may still turn that last answer into a system
// crontab.
ScheduleFileKind schedule_file_kind(const std::string& name, std::string_view bytes) {
  std::string_view start = bytes;
  start.remove_prefix(std::min(start.find_first_not_of(" \t\r\n"), start.size()));
  // A UTF-16 byte order mark is enough for a task, since its text cannot be compared with "<?xml"
  // byte by byte; a UTF-8 mark must be followed by "<".
  if (bytes.starts_with("\xff\xfe") || bytes.starts_with("\xfe\xff") || start.starts_with("<?xml") ||
      start.starts_with("<Task") || start.starts_with("\xef\xbb\xbf<")) {
    return ScheduleFileKind::task_xml;
  }
  std::string lower = base_of(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower.ends_with(".cmd") || lower.ends_with(".bat") || start.starts_with("@echo off") || start.starts_with("@ECHO OFF")) {
    return ScheduleFileKind::task_script;
  }
  if (starts_with_section(bytes)) return ScheduleFileKind::systemd_unit;
  // For /etc/cron.d/linepik the folder is /etc/cron.d, whose last part is cron.d.
  if (name == "/etc/crontab" || base_of(folder_of(name)) == "cron.d") return ScheduleFileKind::system_crontab;
  return ScheduleFileKind::crontab;
}

// Returns nothing, with error set, when the file cannot be read or no XML reader is there; a fault
// within the schedule is a finding in a normal result.
std::optional<CheckResult> check_schedule(const std::string& name, const ScheduleSeam& seam, std::string& error) {
  std::string bytes;
  if (!seam.read_file(name, bytes, error)) return std::nullopt;
  const Text file = name == "-" ? "-" : name;
  ScheduleFileKind kind = schedule_file_kind(name, bytes);
  // A system crontab copied elsewhere looks like a user's by name. It has a user field before the
  // command, which would be read as the program, so the field is tested against the accounts here.
  if (kind == ScheduleFileKind::crontab && seam.account &&
      crontab_has_user_field(bytes, [&](const std::string& user) { return seam.account(user).has_value(); })) {
    kind = ScheduleFileKind::system_crontab;
  }
  ScheduleReading reading;
  switch (kind) {
    case ScheduleFileKind::crontab:
    case ScheduleFileKind::system_crontab: {
      // A user's crontab in cron's spool is named after its user; one that
      // `crontab -l` printed is the user's who checks it.
      const bool in_spool = base_of(folder_of(name)) == "crontabs";
      reading = read_crontab(bytes, file, kind == ScheduleFileKind::system_crontab, in_spool ? base_of(name) : "");
      break;
    }
    case ScheduleFileKind::systemd_unit:
      // Lets the reader fetch units that lie beside this one. A failed read is reported to it as
      // false, and the reason is dropped so that error stays unset.
      reading = read_systemd_unit(bytes, file, [&](const std::string& beside, std::string& unit) {
        std::string unread;
        return seam.read_file(beside, unit, unread);
      });
      break;
    case ScheduleFileKind::task_xml: {
      if (!seam.read_xml) {
        error = "this checker is built without an XML reader, and cannot read a Windows task";
        return std::nullopt;
      }
      std::string why;
      const std::optional<XmlElement> task = seam.read_xml(bytes, why);
      if (!task) {
        reading.findings.push_back({Severity::error, file, 0, "is no task Task Scheduler reads: " + why, "schedule_task"});
        break;
      }
      reading = read_task(*task, file, [&](const std::string& script, std::string& script_bytes) {
        std::string unread;
        return seam.read_file(script, script_bytes, unread);
      });
      break;
    }
    case ScheduleFileKind::task_script: {
      // A script read on its own comes without a trigger, so just the kind is filled in
      // beforehand.
      ScheduledRun alone;
      alone.kind = ScheduleKind::task;
      read_task_script(bytes, file, alone, reading);
      break;
    }
  }
  CheckResult result;
  // The reader's findings come first, then those of each run in file order.
  result.findings = std::move(reading.findings);
  RunChecker checker(seam, result);
  for (const ScheduledRun& run : reading.runs) checker.check(run);
  // Without this, a file that starts nothing would look like one checked without fault. If the
  // reader already reported something, that explains the lack of runs.
  if (reading.runs.empty() && result.findings.empty()) {
    result.findings.push_back({Severity::warning, file, 0, "starts no run of linepik: nothing to check", "schedule_no_run"});
  }
  return result;
}

}  // namespace linepik
