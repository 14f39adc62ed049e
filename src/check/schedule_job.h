#pragma once

#include <optional>
#include <string>
#include <vector>

#include "check/check_files.h"

namespace linepik {

// What a schedule starts: a LINEPIK run as the scheduler gives it, read
// from a crontab line, a systemd unit or a Windows task, for the checks
// every kind shares.
enum class ScheduleKind { crontab, systemd, task };

// A random delay before the run: its bound in hundredths of a second,
// none where the schedule's text does not tell it.
struct RandomDelay {
  std::optional<int> bound;
};

struct ScheduledRun {
  ScheduleKind kind = ScheduleKind::crontab;
  Text file;             // the file that starts the program, as the report names it
  std::size_t line = 0;  // its line there
  std::string user;      // the job's account; empty where the checker's own
  // The folder the run starts in; none where the job sets none (then
  // `no_folder` says what it is instead, "~linepik (/home/linepik)").
  std::optional<std::string> folder;
  std::string program;      // as the job names it
  std::string search_path;  // where a name without a slash is looked for
  std::string path_origin;  // whose that is, "cron's PATH"
  // The starts' times of day, in hundredths, and how far after each the
  // scheduler may start it (a stated window for cron, AccuracySec= for a
  // timer). Empty where the job does not start at times of day.
  std::vector<int> starts;
  int start_window = 0;
  std::optional<RandomDelay> delay;  // none: the run starts without one
  // Where the starts and the delay are set, when not at `file` and `line`
  // (a timer's, for its service).
  Text times_file = {};
  std::size_t times_line = 0;
};

// A schedule file read: what it starts and what reading it found.
struct ScheduleReading {
  std::vector<Finding> findings;
  std::vector<ScheduledRun> runs;
};

}  // namespace linepik
