#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "check/schedule_job.h"
#include "check/schedule_systemd.h"
#include "check/xml_element.h"

namespace linepik {

// An ISO 8601 duration as a task gives one ("PT10M", "P1DT2H", "PT30S"),
// in hundredths of a second; none where it is not one.
std::optional<int> task_duration(std::string_view text);

// A Windows task as `schtasks /query /xml` exports it: its time triggers'
// starts (StartBoundary, Repetition's Interval and Duration), their
// RandomDelay, its user, and each Exec action: linepik.exe itself, in the
// action's WorkingDirectory, or a batch script read through `read_script`
// (the shipped linepik-task.cmd).
ScheduleReading read_task(const XmlElement& task, const Text& file, const ReadBeside& read_script);

// A batch script as cmd runs it, for the run of linepik.exe in it: its
// `set` variables, its `cd /d`, its PowerShell random wait, its
// redirections. `timed` gives the task's starts.
void read_task_script(std::string_view bytes, const Text& file, const ScheduledRun& timed, ScheduleReading& reading);

// Cmd's start of a task: taken as within a second of its time.
inline constexpr int task_start_window = 100;

}  // namespace linepik
