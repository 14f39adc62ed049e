#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/schedule_job.h"

namespace linepik {

// A systemd unit file by its documented syntax: [Section] lines, KEY=VALUE
// settings (blanks around = dropped), # and ; comments, a line ended by a
// backslash continued on the next.
struct UnitSetting {
  std::string section;
  std::string key;
  std::string value;
  std::size_t line = 0;
};
std::vector<UnitSetting> unit_settings(std::string_view bytes);

// A time span as systemd reads one ("540", "9min", "1h 30min", "500ms"),
// in hundredths of a second; none where it is not one.
std::optional<int> systemd_time_span(std::string_view text);

// The times of day, in hundredths, at which an OnCalendar= expression
// elapses: its time part (lists, ranges a..b, repetitions a/b, *), and the
// shorthands (minutely, hourly, daily, ...). Its weekday and date parts
// only choose the days. None, with the reason, where it is not one.
std::optional<std::vector<int>> calendar_times(std::string_view calendar, std::string& error);

// A timer (with the service it starts, read through `read_beside` from the
// timer's folder: its Unit= or the timer's own name) or a service alone.
using ReadBeside = std::function<bool(const std::string& name, std::string& bytes)>;
ScheduleReading read_systemd_unit(std::string_view bytes, const Text& file, const ReadBeside& read_beside);

}  // namespace linepik
