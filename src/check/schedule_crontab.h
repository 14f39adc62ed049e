#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/schedule_job.h"

namespace linepik {

// The values a crontab time field allows, or the reason cron refuses it:
// numbers, `*`, ranges, steps (`*/10`, `5-50/5`, `5/10` from 5 on),
// lists, and the names of months and days (`jan`, `mon-fri`; 7 is Sunday
// too).
enum class CronField { minute, hour, day_of_month, month, day_of_week };
std::optional<std::vector<int>> cron_field_values(std::string_view field, CronField which, std::string& error);

// The crontab's times of day, in minutes, of an entry's minute and hour
// fields, or of a nickname (@hourly, @daily, ...); empty for @reboot.
struct CronTimes {
  std::vector<int> minutes_of_day;
  std::size_t fields = 5;  // the words the times took: 5, or 1 for a nickname
};
std::optional<CronTimes> cron_times(const std::vector<std::string_view>& words, std::string& error);

// A crontab: a user's as `crontab -l` prints it (its runs are `user`'s),
// or a system one (/etc/crontab, /etc/cron.d/*), whose entries name their
// user after the times. Its SHELL=, PATH= and MAILTO= lines are honoured
// for the entries below them. Only entries that run linepik are runs.
ScheduleReading read_crontab(std::string_view bytes, const Text& file, bool system, const std::string& user);

// Whether a crontab is a system one by its content: an entry whose word
// after the times is an account (`is_account`), with a command after it.
bool crontab_has_user_field(std::string_view bytes, const std::function<bool(const std::string&)>& is_account);

// Cron's start of a job: within the first hundredths after its minute.
// The window the reach is worked out for, and said in the report.
inline constexpr int cron_start_window = 5;

}  // namespace linepik
