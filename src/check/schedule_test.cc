/*
 * Checks what the schedule check reads out of crontab fields, shell commands, systemd units,
 * Windows tasks and batch scripts. The table-driven tests trace the text of the row at hand, so a
 * failure names its case; the others take one reading and go through its fields. The inputs are
 * literals, and callbacks supply the user names and the script a task runs. Times of day from cron
 * are in minutes, whereas waits, durations and the starts from systemd and tasks are in hundredths
 * of a second, so 9 minutes is 54000.
 */
#include <gtest/gtest.h>

#include "check/schedule_check.h"
#include "check/schedule_crontab.h"
#include "check/schedule_shell.h"
#include "check/schedule_systemd.h"
#include "check/schedule_task.h"
#include "check/xml_element.h"

namespace linepik {
namespace {

// Values come back ascending whatever order the field names them in: "sat,sun" gives 0, 6. A start
// with a step but no end runs to the field's last value, so "50/5" gives 50 and 55, and 7 as a day
// of the week folds onto Sunday's 0.
TEST(CronFields, ValuesOfEachForm) {
  const struct {
    const char* field;
    CronField which;
    std::vector<int> values;
  } cases[] = {
      {"*/10", CronField::minute, {0, 10, 20, 30, 40, 50}},
      {"5-20/5", CronField::minute, {5, 10, 15, 20}},
      {"50/5", CronField::minute, {50, 55}},
      {"1,2,30-31", CronField::minute, {1, 2, 30, 31}},
      {"*/7", CronField::hour, {0, 7, 14, 21}},
      {"23", CronField::hour, {23}},
      {"jan-mar", CronField::month, {1, 2, 3}},
      {"DEC", CronField::month, {12}},
      {"mon-fri", CronField::day_of_week, {1, 2, 3, 4, 5}},
      {"7", CronField::day_of_week, {0}},
      {"sat,sun", CronField::day_of_week, {0, 6}},
      {"*", CronField::day_of_week, {0, 1, 2, 3, 4, 5, 6}},
      {"31", CronField::day_of_month, {31}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    std::string error;
    const auto values = cron_field_values(c.field, c.which, error);
    // Must stop the test here on failure, as the next line dereferences the optional.
    ASSERT_TRUE(values) << error;
    EXPECT_EQ(c.values, *values);
  }
}

// The message quotes the part that fails, not the whole field: "1,,2" is refused for the empty
// part between its commas. Messages are compared whole, so rewording one means changing its row
// here.
TEST(CronFields, WhatCronRefuses) {
  const struct {
    const char* field;
    CronField which;
    const char* error;
  } cases[] = {
      {"60", CronField::minute, "\"60\" is no minute (0 to 59)"},
      {"*/0", CronField::minute, "the minute field's step \"0\" is no number from 1"},
      {"10-5", CronField::hour, "the hour range \"10-5\" ends before it starts"},
      {"0", CronField::day_of_month, "\"0\" is no day of the month (1 to 31)"},
      {"foo", CronField::month, "\"foo\" is no month (1 to 12, or its name)"},
      {"1,,2", CronField::minute, "\"\" is no minute (0 to 59)"},
      {"*/", CronField::minute, "the minute field's step \"\" is no number from 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    std::string error;
    EXPECT_FALSE(cron_field_values(c.field, c.which, error));
    EXPECT_EQ(c.error, error);
  }
}

// The list holds the line's words with the command last. A nickname stands for all five time
// fields, so two entries are enough.
TEST(CronFields, NicknamesAndTimesOfDay) {
  std::string error;
  auto times = cron_times({"@hourly", "x"}, error);
  ASSERT_TRUE(times);
  EXPECT_EQ(24u, times->minutes_of_day.size());
  EXPECT_EQ(23 * 60, times->minutes_of_day.back());
  times = cron_times({"@daily", "x"}, error);
  ASSERT_TRUE(times);
  EXPECT_EQ(std::vector<int>{0}, times->minutes_of_day);
  // A start at boot is a valid line without a time of day: the result is present but empty, unlike
  // the absent result that means an error.
  times = cron_times({"@reboot", "x"}, error);
  ASSERT_TRUE(times);
  EXPECT_TRUE(times->minutes_of_day.empty()) << "no time of day";
  times = cron_times({"15", "6,18", "*", "*", "mon-fri", "x"}, error);
  ASSERT_TRUE(times);
  // Minute 15 of hours 6 and 18 is 375 and 1095; the weekdays leave the times of day as they are.
  EXPECT_EQ((std::vector<int>{6 * 60 + 15, 18 * 60 + 15}), times->minutes_of_day);
  EXPECT_FALSE(cron_times({"*", "*", "*", "*", "x"}, error)) << "four fields and a command";
}

TEST(ShellCommand, TheRunAndWhatComesBeforeIt) {
  // The awk program prints a wait below 540 s, so the bound is 54000. The run's own redirection
  // changes its output alone; its errors follow the group's 2>&1 into the pipe to logger.
  ShellReading reading = read_shell_command(
      "{ cd /srv/screens && sleep \"$(awk 'BEGIN { srand(); print int(rand() * 54000) / 100 }')\" && "
      "/usr/bin/linepik >/dev/null; } 2>&1 | logger -t linepik");
  ASSERT_EQ("", reading.not_followed);
  ASSERT_EQ(1u, reading.runs.size());
  EXPECT_EQ("/usr/bin/linepik", reading.runs[0].program);
  EXPECT_EQ("/srv/screens", reading.runs[0].folder.value_or(""));
  ASSERT_TRUE(reading.runs[0].delay);
  EXPECT_EQ(54000, reading.runs[0].delay->bound.value_or(0));
  EXPECT_EQ("null", reading.runs[0].out);
  EXPECT_EQ("pipe", reading.runs[0].err);

  // The relative cd is joined to the one before it, and a plain sleep counts as a fixed wait (30 s
  // is 3000), not as a random delay. The &> redirects both streams, which is why the errors are
  // null too.
  reading = read_shell_command("cd /a; cd b && sleep 30 && exec linepik &>/dev/null");
  ASSERT_EQ(1u, reading.runs.size());
  EXPECT_EQ("/a/b", reading.runs[0].folder.value_or(""));
  EXPECT_EQ(3000, reading.runs[0].fixed_wait);
  EXPECT_FALSE(reading.runs[0].delay);
  EXPECT_EQ("null", reading.runs[0].err);

  // A wait longer than a day is a wait all the same.
  reading = read_shell_command("sleep 1.5d && linepik");
  ASSERT_EQ(1u, reading.runs.size()) << reading.not_followed;
  // 1.5 days are 129600 s, hence 12960000 hundredths, which still fits a 32-bit int.
  EXPECT_EQ(12'960'000, reading.runs[0].fixed_wait);

  // The largest remainder of a division by 540 is 539, so the bound is 53900 and not 54000.
  // Sending the errors to a file leaves the output inherited.
  reading = read_shell_command("(cd /a) && sleep $((RANDOM % 540)) && linepik 2>>log");
  ASSERT_EQ(1u, reading.runs.size());
  EXPECT_FALSE(reading.runs[0].folder) << "a subshell's cd stays there";
  EXPECT_EQ(53900, reading.runs[0].delay->bound.value_or(0));
  EXPECT_EQ("file", reading.runs[0].err);
  EXPECT_EQ("inherited", reading.runs[0].out);
}

// A command that cannot be followed gives a reason and no run at all, even where linepik plainly
// stands in it, so no run is reported with a guessed folder or wait.
TEST(ShellCommand, WhatItDoesNotFollow) {
  const std::pair<const char*, const char*> cases[] = {
      {"if true; then linepik; fi", "\"if\""},
      {"nice -n 5 /usr/bin/linepik", "linepik started through nice"},
      {"sh -c 'cd /x && linepik'", "linepik started through sh"},
      {"cd \"$DIR\" && linepik", "a cd to a folder named by an expansion (\"$DIR\")"},
      {"sleep \"$(cat /etc/delay)\" && linepik", "a sleep of a length the checker cannot tell (\"$(cat /etc/delay)\")"},
      {"linepik <<EOF", "a here-document"},
      {"echo 'unclosed && linepik", "a single quote that nothing closes"},
      {"{ linepik", "a { that nothing closes"},
  };
  for (const auto& [command, why] : cases) {
    SCOPED_TRACE(command);
    const ShellReading reading = read_shell_command(command);
    EXPECT_EQ(why, reading.not_followed);
    EXPECT_TRUE(reading.runs.empty());
  }
}

// The offset is that of the dollar sign in $RANDOM and ${RANDOM}, 6 in both, but that of the name
// itself inside $(( )), where it is 9. The shell expands nothing in single quotes, and $RANDOMNESS
// is another variable, so neither counts.
TEST(ShellCommand, RandomVariableOutsideSingleQuotes) {
  EXPECT_EQ(6u, random_variable_at("sleep $RANDOM"));
  EXPECT_EQ(6u, random_variable_at("sleep ${RANDOM}"));
  EXPECT_EQ(9u, random_variable_at("sleep $((RANDOM % 9))"));
  EXPECT_FALSE(random_variable_at("awk 'BEGIN { print $RANDOM }'"));
  EXPECT_FALSE(random_variable_at("echo RANDOM $RANDOMNESS"));
}

// Where the name is just "x", only the content can tell the kind. The script is known by its name
// even in capitals and behind a Windows folder.
TEST(ScheduleKinds, FromContentAndPlainNames) {
  EXPECT_EQ(ScheduleFileKind::crontab, schedule_file_kind("-", "*/10 * * * * linepik\n"));
  EXPECT_EQ(ScheduleFileKind::system_crontab, schedule_file_kind("/etc/crontab", "*/10 * * * * root linepik\n"));
  EXPECT_EQ(ScheduleFileKind::system_crontab, schedule_file_kind("/etc/cron.d/linepik", "*/10 * * * * root linepik\n"));
  EXPECT_EQ(ScheduleFileKind::systemd_unit, schedule_file_kind("x", "# a unit\n[Timer]\nOnCalendar=hourly\n"));
  // The length is given because the text holds NUL bytes, at which a string built from the literal
  // alone would end. The six bytes are the UTF-16 mark and "<?".
  EXPECT_EQ(ScheduleFileKind::task_xml, schedule_file_kind("x", std::string("\xff\xfe<\0?\0", 6)));
  EXPECT_EQ(ScheduleFileKind::task_xml, schedule_file_kind("x", "<?xml version=\"1.0\"?><Task/>"));
  EXPECT_EQ(ScheduleFileKind::task_script, schedule_file_kind("C:\\linepik\\LINEPIK-TASK.CMD", "rem\r\n"));
  // The sixth word may be a user or the start of the command. The callback says which names are
  // users, so the result does not hang on the accounts of the machine running the test.
  EXPECT_TRUE(crontab_has_user_field("*/10 * * * * linepik /usr/bin/linepik\n",
                                     [](const std::string& name) { return name == "linepik"; }));
  EXPECT_FALSE(crontab_has_user_field("*/10 * * * * cd /srv && linepik\n",
                                      [](const std::string& name) { return name == "linepik"; }));
}

TEST(SystemdUnits, SettingsByTheirSyntax) {
  const auto settings = unit_settings("# c\n[Timer]\n OnCalendar = *:0/10 \n; c\nUnit=a\\\n.service\n\n[Install]\nX=1\n");
  ASSERT_EQ(3u, settings.size());
  EXPECT_EQ("Timer", settings[0].section);
  EXPECT_EQ("OnCalendar", settings[0].key);
  EXPECT_EQ("*:0/10", settings[0].value);
  EXPECT_EQ(3u, settings[0].line);
  EXPECT_EQ("a .service", settings[1].value) << "a backslash at the end goes on on the next line";
  EXPECT_EQ(5u, settings[1].line);
  EXPECT_EQ("Install", settings[2].section);
}

// A bare number is seconds, so "540" equals "9min", and terms add up: "1h 30min" is 5400 s, or
// 540000. An empty text gives no value rather than zero.
TEST(SystemdUnits, TimeSpans) {
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"540", 54000}, {"9min", 54000}, {"1h 30min", 540000}, {"500ms", 50}, {"1s", 100},
      {"2.5s", 250},  {"1 m", 6000},   {"", {}},             {"5 parsecs", {}}, {"x", {}},
  };
  for (const auto& [text, hundredths] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(hundredths, systemd_time_span(text));
  }
}

// Only times within a day are listed: "Mon..Fri" with hours 06 and 18 gives two, not ten. "*:0/10"
// is 6 starts in each of 24 hours, 144 in all, the last at 23:50.
TEST(SystemdUnits, CalendarTimes) {
  const struct {
    const char* calendar;
    std::size_t count;
    int first;
    int last;
  } cases[] = {
      {"*:0/10", 144, 0, (23 * 3600 + 50 * 60) * 100},
      {"hourly", 24, 0, 23 * 360000},
      {"daily", 1, 0, 0},
      {"minutely", 1440, 0, (23 * 3600 + 59 * 60) * 100},
      {"Mon..Fri *-*-* 06,18:15:30", 2, (6 * 3600 + 15 * 60 + 30) * 100, (18 * 3600 + 15 * 60 + 30) * 100},
      {"*-*-* 08..09:00", 2, 8 * 360000, 9 * 360000},
      {"12:00:00.25 UTC", 1, 4320025, 4320025},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.calendar);
    std::string error;
    const auto times = calendar_times(c.calendar, error);
    ASSERT_TRUE(times) << error;
    EXPECT_EQ(c.count, times->size());
    EXPECT_EQ(c.first, times->front());
    EXPECT_EQ(c.last, times->back());
  }
  std::string error;
  // A calendar without a time means midnight. The fallback is an empty list, so a refused text
  // cannot pass for the single 0 expected.
  EXPECT_EQ(std::vector<int>{0}, calendar_times("Mon *-*-*", error).value_or(std::vector<int>{})) << "midnight";
  EXPECT_FALSE(calendar_times("1:2:3:4", error));
  EXPECT_FALSE(calendar_times("*:61", error));
}

// M is minutes only after the T; before it ISO 8601 has months, so "P10M" is refused while "PT10M"
// is 60000. "P1DT2H" is 26 hours, or 93600 s.
TEST(WindowsTasks, Durations) {
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"PT10M", 60000}, {"PT9M30S", 57000}, {"P1D", 8640000}, {"P1DT2H", 9360000}, {"PT0.5S", 50},
      {"PT", {}},       {"10M", {}},        {"P10M", {}},     {"PT10X", {}},     {"", {}},
  };
  for (const auto& [text, hundredths] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(hundredths, task_duration(text));
  }
}

// Explicit lengths keep the zero bytes of UTF-16 in the strings: the first is a 2-byte mark and
// eight 2-byte units, 18 in all.
TEST(WindowsTasks, Utf16AsWindowsWritesIt) {
  EXPECT_EQ("<a>\xc3\xa9</a>", xml_as_utf8(std::string("\xff\xfe<\0a\0>\0\xe9\0<\0/\0a\0>\0", 18)));
  EXPECT_EQ("<a/>", xml_as_utf8(std::string("\xfe\xff\0<\0a\0/\0>", 10)));
  EXPECT_EQ("\xf0\x9f\x98\x80", xml_as_utf8(std::string("\xff\xfe\x3d\xd8\x00\xde", 6))) << "a surrogate pair";
  EXPECT_FALSE(xml_as_utf8(std::string("\xff\xfe\x3d\xd8", 4))) << "half a pair";
  EXPECT_FALSE(xml_as_utf8(std::string("\xff\xfe<", 3))) << "an odd length";
  EXPECT_EQ("<a/>", xml_as_utf8("\xef\xbb\xbf<a/>"));
}

// Takes the children before the line, unlike the struct, so that nested elements can be built
// without naming a line.
XmlElement element(std::string name, std::string text, std::vector<XmlElement> children = {}, std::size_t line = 1) {
  return {std::move(name), std::move(text), line, std::move(children)};
}

// A task's starts: StartBoundary's time, repeated by Interval for the
// Duration (a day when none), with the trigger's RandomDelay; its user by
// the well-known SID's name; a script its action runs read for the run.
TEST(WindowsTasks, TriggersActionsAndTheScript) {
  const XmlElement repeated = element("TimeTrigger", "", {element("StartBoundary", "2027-01-04T06:05:00"),
                                                          element("Repetition", "", {element("Interval", "PT1H"),
                                                                                     element("Duration", "PT3H")}),
                                                          element("RandomDelay", "PT30S")}, 9);
  const XmlElement task = element(
      "Task", "",
      {element("Triggers", "", {repeated}),
       element("Principals", "", {element("Principal", "", {element("UserId", "S-1-5-19")})}),
       element("Actions", "", {element("Exec", "", {element("Command", "C:\\linepik\\task.cmd", {}, 30)})})});
  std::string asked;
  // Serves the script from memory and notes the name asked for. The run is on its fifth line,
  // after a variable that the cd expands and a 5 s timeout.
  const ScheduleReading reading = read_task(task, "task.xml", [&](const std::string& name, std::string& bytes) {
    asked = name;
    bytes = "@echo off\r\nset \"S=C:\\Screens\"\r\ncd /d \"%S%\"\r\ntimeout /t 5\r\nC:\\linepik\\LINEPIK.EXE >nul 2>&1\r\n";
    return true;
  });
  EXPECT_EQ("C:\\linepik\\task.cmd", asked);
  ASSERT_EQ(1u, reading.runs.size());
  const ScheduledRun& run = reading.runs[0];
  EXPECT_EQ("C:\\Screens", run.folder.value_or(""));
  EXPECT_EQ("LOCAL SERVICE", run.user);
  // A run found in a script carries two places: where the program is called, and the task's
  // trigger that its times come from.
  EXPECT_EQ("C:\\linepik\\task.cmd", run.file);
  EXPECT_EQ(5u, run.line);
  EXPECT_EQ("task.xml", run.times_file);
  EXPECT_EQ(9u, run.times_line);
  // The fixed timeout moves the starts themselves, from 21900 s to 21905 s, while the random 30 s
  // stays apart as the delay's bound.
  const int five_past_six = (6 * 3600 + 5 * 60 + 5) * 100;  // and the timeout's 5 s
  EXPECT_EQ((std::vector<int>{five_past_six, five_past_six + 360000, five_past_six + 720000}), run.starts)
      << "the Duration's end starts none";
  ASSERT_TRUE(run.delay);
  EXPECT_EQ(3000, run.delay->bound.value_or(0));
  ASSERT_EQ(1u, reading.findings.size());
  EXPECT_EQ("schedule_output_discarded", reading.findings[0].kind);
}

// Minutes are used where they come out whole: 54000 is 9 min, but 9000, a minute and a half, stays
// 90 s.
TEST(ScheduleReport, Durations) {
  EXPECT_EQ("9 min", duration_text(54000));
  EXPECT_EQ("30 s", duration_text(3000));
  EXPECT_EQ("0.05 s", duration_text(5));
  EXPECT_EQ("90 s", duration_text(9000));
  EXPECT_EQ("0 s", duration_text(0));
}

}  // namespace
}  // namespace linepik
