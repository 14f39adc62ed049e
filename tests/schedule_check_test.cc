// linepik-check --schedule run whole on the schedule fixtures of
// tests/schedules: each job's finding in the checker's own words, its
// exit status, and the shipped schedules clean when their folder is.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <map>

#include "support/program.h"
#include "support/run_as_user.h"

namespace linepik::testing {
namespace {

// Root of the source tree, from which the tests reach examples, tests/schedules and README.md.
// LINEPIK_EXAMPLES must name the examples folder without a slash at its end, as parent_path would
// then only drop the slash and give the examples folder itself.
const fs::path source = fs::path(LINEPIK_EXAMPLES).parent_path();

// Reads in binary, so CR LF pairs and the zero bytes of UTF-16 come through unchanged. A file that
// cannot be opened gives an empty string and no failure, so a wrong name shows only later, in what
// the caller expects of the text.
std::string file_text(const fs::path& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Goes on after the text just put in, so a `to` that holds `from` is not replaced again: with a
// user named linepik, "User=linepik" becomes itself once and the loop moves on. `from` must not be
// empty, as it would be found at each position and the loop would not end.
std::string replaced_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

// A task's XML as Windows writes it, UTF-16 little-endian with its mark,
// and back; its fixtures are ASCII.
std::string utf16(const std::string& ascii) {
  std::string bytes = "\xff\xfe";
  // The braces append two characters, the zero included, which a C string would drop: "A" becomes
  // the bytes 41 00, low byte first.
  for (const char c : ascii) bytes += {c, '\0'};
  return bytes;
}

// Takes the low byte of each pair and drops the high one unchecked, so it suits ASCII only. It
// starts at 2 to pass the mark: ff fe 41 00 42 00 gives "AB". An odd byte at the end is left out.
std::string ascii_of(const std::string& utf16_bytes) {
  std::string ascii;
  for (std::size_t k = 2; k + 1 < utf16_bytes.size(); k += 2) ascii += utf16_bytes[k];
  return ascii;
}

// Gives each test a scratch folder of its own with job folders in known states, and joins the
// fixtures to it by marks such as @FOLDER@. The same marks stand in the fixtures and in the
// expected reports, and placed() turns both into real paths, so the two agree wherever the scratch
// folder lies.
class ScheduleCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    // Others must be able to enter the scratch folder: the tests run as root have the checks made
    // as nobody, who could otherwise reach none of the folders below it, whatever their own
    // permissions.
    fs::permissions(dir.path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    const std::string config = file_text(source / "examples/LINEPIK.CFG");
    const std::string lines = file_text(source / "examples/LINES.DAT");
    folder("screens", config, lines);
    // A data file of exactly 1000 lines, as the warnings about delays count the lines that runs
    // can show out of 1000.
    std::string thousand;
    for (int k = 1; k <= 1000; ++k) thousand += "line " + std::to_string(k) + "\r\n";
    folder("big", config, thousand);
    // Value 2 names NOPE.DAT, and the empty last argument writes no data file at all, so the
    // folder can be entered and its configuration read, but a run there fails on its data file.
    folder("broken", "T\r\nNOPE.DAT\r\nS.ANS\r\nS.TXT\r\nx\r\ny\r\nred\r\nred\r\n", "");
    dir.write("screens/linepik", "#!/bin/sh\n");  // a program that may not be run
    // Not all of these folders are made here: closed and unreadable are made by the root test that
    // needs them, and task by check() or by the test that puts a script in it. Each mark is closed
    // by an @ at both ends, so none is part of another and the order of replacement does not
    // matter.
    places = {{"@FOLDER@", (dir.path / "screens").string()}, {"@BIG@", (dir.path / "big").string()},
              {"@BROKEN@", (dir.path / "broken").string()}, {"@LINEPIK@", LINEPIK_BINARY},
              {"@CLOSED@", (dir.path / "closed").string()}, {"@UNREADABLE@", (dir.path / "unreadable").string()},
              {"@TASKDIR@", (dir.path / "task").string()}};
    // The checker's PATH holds the build folder, where it finds linepik
    // for a job that names it without a path.
    path_setting = "PATH=" + fs::path(LINEPIK_BINARY).parent_path().string() + ":/usr/bin:/bin";
  }

  // Empty `lines` leaves LINES.DAT out instead of writing an empty file; the broken folder relies
  // on this.
  void folder(const std::string& name, const std::string& config, const std::string& lines) const {
    fs::create_directories(dir.path / name);
    dir.write(name + "/LINEPIK.CFG", config);
    if (!lines.empty()) dir.write(name + "/LINES.DAT", lines);
  }

  // Used on fixtures and on expected reports alike. It reads `places` at the time of the call, so
  // a test that changes an entry must do so before it places its text.
  std::string placed(std::string text) const {
    for (const auto& [mark, place] : places) text = replaced_all(text, mark, place);
    return text;
  }

  // The fixture, its folders put in, checked from the scratch folder; the
  // files beside it too (a timer's service).
  ProgramRun check(const std::string& fixture, std::vector<std::string> options = {}) {
    // The fixture's name is relative and keeps its folder: "systemd/no-folder.timer" is written to
    // systemd in the scratch folder, and "random-bash.cron", whose folder part is empty, to the
    // scratch folder itself. The checker is given the same relative name, which is why the reports
    // begin with it.
    const fs::path folder = fs::path(fixture).parent_path();
    fs::create_directories(dir.path / folder);
    // Takes the files of this one folder and does not descend: for a cron fixture at the top, the
    // folders cron.d, systemd and task are passed over.
    for (const auto& entry : fs::directory_iterator(source / "tests/schedules" / folder)) {
      if (!entry.is_regular_file()) continue;
      // The marks cannot be found in UTF-16, where a zero byte stands between their letters. A
      // file that starts with the UTF-16 mark is therefore turned to ASCII, placed and turned
      // back; others are placed as they are.
      const std::string bytes = file_text(entry.path());
      dir.write((folder / entry.path().filename()).string(),
                bytes.starts_with("\xff\xfe") ? utf16(placed(ascii_of(bytes))) : placed(bytes));
    }
    // `options` is a copy, so the caller's list stays as it was. Given --format=json, the checker
    // gets --format=json --schedule and the fixture.
    options.insert(options.end(), {"--schedule", fixture});
    return check_with(options);
  }

  // Runs the checker on files already in the scratch folder and copies no fixture, for tests that
  // write their schedule themselves or name one that is not there.
  ProgramRun check_with(const std::vector<std::string>& options) {
    // putenv puts this buffer itself into the environment, not a copy of it, so the text must
    // outlive the call. A member of the fixture does; a string local to the prelude would not.
    char* setting = path_setting.data();
    return run_linepik_check(dir.path, options, [setting] { ::putenv(setting); });
  }

  TempDir dir;
  // From mark to path. A test may point a mark elsewhere, as the one run as nobody does with
  // @LINEPIK@.
  std::map<std::string, std::string> places;
  // The whole setting, "PATH=" included, in the form putenv takes.
  std::string path_setting;
};

// The warning every task's folder check gives: the checker cannot take a
// Windows account's rights.
std::string task_user(const std::string& folder, const std::string& where) {
  // Both arguments may still hold marks; the callers pass the result through placed().
  return where + ": warning: the folder " + folder + " was checked as the current user, not as the task's user LOCAL "
         "SERVICE, whose rights the checker cannot take: that user must read LINEPIK.CFG and the data file and write "
         "the screens (docs/windows.md, Task Scheduler)";
}

// The delay the checker advises: rand() lies from 0 to below 1, so int(rand() * 200) is 0 to 199
// and the sleep 0.00 to 1.99 s, in hundredths. A rand() of 0.5 gives 100 and so 1 s. The mark at
// the end is replaced along with the rest of the report line.
const std::string awk_delay = "sleep \"$(awk 'BEGIN { srand(); print int(rand() * 200) / 100 }')\" && before @LINEPIK@";

struct ScheduleCase {
  const char* fixture;
  // Lines without their newline and with marks in place of paths, in the order the checker prints
  // them.
  std::vector<std::string> report;  // the report's lines, the summary last
  // 1 as soon as one finding is an error; warnings alone leave it 0.
  int status;
};

TEST_F(ScheduleCheck, EachFindingInItsWords) {
  // This summary and the next fit only a report of a single finding; cases with more spell out
  // their own.
  const std::string one_error = "linepik-check: 1 error, no warning: a run would fail";
  const std::string one_warning = "linepik-check: no error, 1 warning: a run succeeds, but see the warnings";
  // Copied into a string at once, as getpwuid may reuse its result's storage on the next call.
  // Both strings stay empty if the current user has no account entry. The case no-folder.cron
  // expects them in its message, as such a job starts in its user's home folder.
  const std::string home = ::getpwuid(::geteuid()) ? ::getpwuid(::geteuid())->pw_dir : "";
  const std::string user = ::getpwuid(::geteuid()) ? ::getpwuid(::geteuid())->pw_name : "";
  // A finding is placed in the file that has to change, which need not be the one given: a timer's
  // case can name a line of the service beside it, and a task's case a line of the script it runs.
  // The delay cases also fix the limit as reached at equality: up to 10 min of delay with 10 min
  // between runs already warns.
  const ScheduleCase cases[] = {
      {"no-folder.cron",
       {"no-folder.cron:2: error: LINEPIK.CFG is read from the job's current folder, which is then ~" + user + " (" +
            home + "): put cd /srv/screens && before @LINEPIK@, with the folder of LINEPIK.CFG",
        one_error},
       1},
      {"missing-folder.cron",
       {"missing-folder.cron:1: error: the job's folder @FOLDER@/gone: no such folder: make it, or name the one that "
        "holds LINEPIK.CFG",
        one_error},
       1},
      {"folder-findings.cron",
       {"@BROKEN@/LINEPIK.CFG:2: error: cannot open data file NOPE.DAT: No such file or directory; a run shows \"Cannot "
        "open .DAT file\": name the data file in value 2 (data file)",
        one_error},
       1},
      {"percent.cron",
       {"percent.cron:1: error: column 53: cron ends the command at this % and gives the rest as standard input; write "
        "\\% for a %",
        one_error},
       1},
      {"random-dash.cron",
       {"random-dash.cron:1: error: $RANDOM, used from column 23, is bash's: cron runs the command with /bin/sh, which "
        "is dash on Debian, where it is empty and the delay is 0 s; put SHELL=/bin/bash above this line, or take the "
        "delay from awk: sleep \"$(awk 'BEGIN { srand(); print int(rand() * 54000) / 100 }')\"",
        one_error},
       1},
      {"random-bash.cron", {"linepik-check: no error, no warning: a run succeeds"}, 0},
      {"no-delay.cron",
       {"no-delay.cron:1: warning: the run starts without a random delay: runs at these times show at most 218 of the "
        "1000 lines (cron starts a job 0.00 to 0.05 s after its minute, and the draw follows the time of day); a random "
        "delay of up to 2 s reaches all 990 that runs at any time of day show: " + awk_delay,
        one_warning},
       0},
      {"short-delay.cron",
       {"short-delay.cron:1: warning: the random delay, of up to 0.50 s, is shorter than a second: runs at these times "
        "show at most 818 of the 1000 lines (cron starts a job 0.00 to 0.05 s after its minute, and the draw follows "
        "the time of day); a random delay of up to 2 s reaches all 990 that runs at any time of day show: " + awk_delay,
        one_warning},
       0},
      {"long-delay.cron",
       {"long-delay.cron:1: warning: the random delay of up to 10 min is not shorter than the time between runs, 10 "
        "min: runs bunch and skip; keep it below 10 min",
        one_warning},
       0},
      {"bare-name.cron",
       {"bare-name.cron:1: error: linepik is not on cron's PATH (/usr/bin:/bin): name it by its full path, @LINEPIK@",
        one_error},
       1},
      {"missing-program.cron",
       {"missing-program.cron:1: error: the program /nowhere/bin/linepik is not there: name it by its full path, "
        "@LINEPIK@",
        one_error},
       1},
      {"not-executable.cron",
       {"not-executable.cron:1: error: the program @FOLDER@/linepik may not be run (no execute permission): chmod +x "
        "'@FOLDER@/linepik'",
        one_error},
       1},
      {"cron.d/no-account",
       {"cron.d/no-account:1: error: the job's user no-such-user has no account here: the job never runs; make the "
        "account (useradd --system 'no-such-user') or name one that is there",
        one_error},
       1},
      {"discarded.cron",
       {"discarded.cron:1: warning: the run's standard output and error both go to /dev/null: a failed run leaves no "
        "trace; send standard error to a log: 2>>linepik.log in its folder, or 2>&1 | logger -t linepik",
        one_warning},
       0},
      {"not-followed.cron",
       {"not-followed.cron:1: warning: the checker cannot follow this command (\"if\") and checked nothing more on "
        "this line",
        one_warning},
       0},
      {"bad-times.cron",
       {"bad-times.cron:1: error: cron refuses this line: the minute field's step \"0\" is no number from 1",
        "bad-times.cron:2: error: cron refuses this line: \"24\" is no hour (0 to 23)",
        "bad-times.cron:3: error: cron refuses this line: \"@sometimes\" is none of cron's @reboot, @yearly, "
        "@annually, @monthly, @weekly, @daily, @midnight, @hourly",
        "linepik-check: 3 errors, no warning: a run would fail"},
       1},
      {"systemd/no-folder.timer",
       {"systemd/no-folder.service:6: error: LINEPIK.CFG is read from the service's current folder, which is then / : "
        "add WorkingDirectory=/srv/screens to [Service], with the folder of LINEPIK.CFG",
        one_error},
       1},
      {"systemd/missing-folder.service",
       {"systemd/missing-folder.service:7: error: the job's folder @FOLDER@/gone: no such folder: make it, or name the "
        "one that holds LINEPIK.CFG",
        one_error},
       1},
      {"systemd/no-account.timer",
       {"systemd/no-account.service:7: error: the job's user no-such-user has no account here: the job never runs; make "
        "the account (useradd --system 'no-such-user') or name one that is there",
        one_error},
       1},
      {"systemd/no-service.timer",
       {"systemd/no-service.timer:7: error: the timer starts gone.service, which is not beside it "
        "(systemd/gone.service): put the service there, or name the timer's service in Unit=",
        one_error},
       1},
      {"systemd/bunched.timer",
       {"systemd/bunched.timer:6: warning: the random delay of up to 10 min is not shorter than the time between runs, "
        "10 min: runs bunch and skip; keep it below 10 min",
        one_warning},
       0},
      {"systemd/no-delay.timer",
       {"systemd/no-delay.timer:5: warning: the run starts without a random delay: runs at these times show at most 935 "
        "of the 1000 lines (the timer starts it up to AccuracySec=1 s after its time, and the draw follows the time of "
        "day); a random delay of up to 2 s reaches all 990 that runs at any time of day show: RandomizedDelaySec=2 in "
        "the timer's [Timer]",
        one_warning},
       0},
      {"systemd/bare-name.timer",
       {"systemd/bare-name.service:7: error: linepik is not on systemd's search path "
        "(/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin): name it by its full path, @LINEPIK@",
        one_error},
       1},
      {"systemd/discarded.timer",
       {"systemd/discarded.service:8: warning: the service's standard output and error both go to null: a failed run "
        "leaves no trace; leave StandardError= to the journal",
        one_warning},
       0},
      {"systemd/through-shell.service",
       {"systemd/through-shell.service:7: warning: the checker cannot follow this command (linepik started through "
        "/bin/sh) and checked nothing more on this line",
        one_warning},
       0},
      {"systemd/bad-calendar.timer",
       {"systemd/bad-calendar.timer:2: error: systemd refuses this calendar time: \"*:0/0\": \"0/0\" repeats by no "
        "number",
        "systemd/bad-calendar.timer:3: error: systemd refuses this calendar time: \"25:00\": \"25\" is no value from 0 "
        "to 23",
        "linepik-check: 2 errors, no warning: a run would fail"},
       1},
      {"task/no-folder.xml",
       {"task/no-folder.xml:47: error: LINEPIK.CFG is read from the task's current folder, which is then "
        "C:\\Windows\\System32: run linepik-task.cmd, which changes to the screens' folder first, or give the "
        "action a start-in folder (WorkingDirectory)",
        one_error},
       1},
      {"task/script-no-cd.xml",
       {"@TASKDIR@/no-cd.cmd:4: error: LINEPIK.CFG is read from the task's current folder, which is then "
        "C:\\Windows\\System32: put cd /d \"C:\\Screens\" before the program, with the folder of LINEPIK.CFG, "
        "as linepik-task.cmd has",
        one_error},
       1},
      {"task/no-cd.cmd",
       {"task/no-cd.cmd:4: error: LINEPIK.CFG is read from the task's current folder, which is then "
        "C:\\Windows\\System32: put cd /d \"C:\\Screens\" before the program, with the folder of LINEPIK.CFG, "
        "as linepik-task.cmd has",
        one_error},
       1},
      {"task/no-delay.xml",
       {task_user("@BIG@", "task/no-delay.xml:47"),
        "task/no-delay.xml:9: warning: the run starts without a random delay: runs at these times show at most 935 of "
        "the 1000 lines (Task Scheduler is taken to start it up to 1 s after its time, and the draw follows the time of "
        "day); a random delay of up to 2 s reaches all 990 that runs at any time of day show: "
        "<RandomDelay>PT2S</RandomDelay> in the trigger",
        "linepik-check: no error, 2 warnings: a run succeeds, but see the warnings"},
       0},
      {"task/bunched.xml",
       {task_user("@FOLDER@", "task/bunched.xml:48"),
        "task/bunched.xml:9: warning: the random delay of up to 15 min is not shorter than the time between runs, 10 "
        "min: runs bunch and skip; keep it below 10 min",
        "linepik-check: no error, 2 warnings: a run succeeds, but see the warnings"},
       0},
      {"task/windows-paths.xml",
       {"task/windows-paths.xml:47: warning: the run's folder C:\\Screens is a Windows folder: check the task on "
        "Windows (linepik-check.exe --schedule FILE), where the folder is",
        one_warning},
       0},
      {"task/not-xml.xml",
       {"task/not-xml.xml: error: is no task Task Scheduler reads: Start-end tags mismatch (line 50)", one_error},
       1},
  };
  // The cases share one scratch folder, so files of earlier ones are still there when a later one
  // runs; each report must depend only on the fixture named and what it leads to.
  for (const ScheduleCase& c : cases) {
    SCOPED_TRACE(c.fixture);
    const ProgramRun run = check(c.fixture);
    std::string expected;
    for (const std::string& line : c.report) expected += placed(line) + "\n";
    // Compared whole, so a finding too many, one left out or a changed order fails as well as a
    // changed word. The text report goes to standard error and leaves standard output empty.
    EXPECT_EQ(expected, run.err);
    EXPECT_EQ("", run.out);
    EXPECT_EQ(c.status, run.status);
  }
}

// As root, the job's folder is checked as the job's user, in a child that
// has given up root's privileges: what that user cannot enter or read.
TEST_F(ScheduleCheck, AsRootTheFolderIsCheckedAsTheJobsUser) {
  // Only root can take another user's rights, and getpwnam gives null where there is no such
  // account.
  if (::geteuid() != 0 || !::getpwnam("nobody")) GTEST_SKIP() << "needs root and the user nobody";
  const std::string config = file_text(source / "examples/LINEPIK.CFG");
  const std::string lines = file_text(source / "examples/LINES.DAT");
  folder("closed", config, lines);
  // Leaves the folder to root alone, so nobody cannot even enter it. The check of that job ends
  // there, with one error and nothing about the files inside.
  fs::permissions(dir.path / "closed", fs::perms::owner_all);
  folder("unreadable", config, lines);
  // Here only the data file is closed to nobody. The folder can be entered and its configuration
  // read, so the check goes on and finds three errors: the unreadable data file, and the two
  // screens, as the folder belongs to root and nobody may not write in it. With the closed folder
  // that makes the four of the summary.
  fs::permissions(dir.path / "unreadable/LINES.DAT", fs::perms::owner_read | fs::perms::owner_write);
  const ProgramRun run = check("cron.d/as-nobody");
  const std::string unwritable = " cannot be written: directory @UNREADABLE@ may not be written: Permission denied; a run fails "
                                 "there: make its directory, or let this user write it";
  EXPECT_EQ(placed("cron.d/as-nobody:2: error: the job's folder @CLOSED@: cannot be entered (Permission denied)\n"
                   "@UNREADABLE@/LINEPIK.CFG:2: error: cannot open data file LINES.DAT: Permission denied; a run shows "
                   "\"Cannot open .DAT file\": name the data file in value 2 (data file)\n"
                   "@UNREADABLE@/LINEPIK.CFG:3: error: value 3 (ANSI screen file) SCREEN.ANS" + unwritable + "\n" +
                   "@UNREADABLE@/LINEPIK.CFG:4: error: value 4 (MONO screen file) SCREEN.TXT" + unwritable + "\n" +
                   "linepik-check: 4 errors, no warning: a run would fail\n"),
            run.err);
  EXPECT_EQ(1, run.status);
}

// Run by another user than the job's, the check takes its own rights and
// says so: here nobody checks root's job.
TEST_F(ScheduleCheck, AsAnotherUserTheCheckSaysWhoseRightsItTook) {
  const passwd* nobody = ::getpwnam("nobody");
  if (::geteuid() != 0 || !nobody || LINEPIK_EMULATED) GTEST_SKIP() << "needs root and the user nobody, natively";
  const ProgramForAnyUser program;  // linepik where nobody may look
  fs::permissions(dir.path / "screens", fs::perms::all);  // nobody may write the screens
  // Must come before placed() is called, as both the schedule written below and the expected
  // report take the program's path from here.
  places["@LINEPIK@"] = program.path;
  fs::create_directories(dir.path / "cron.d");
  // Written by hand instead of through check(), which would start the checker as the current user;
  // this run has to start as nobody.
  dir.write("cron.d/as-root", placed(file_text(source / "tests/schedules/cron.d/as-root")));
  const uid_t user = nobody->pw_uid;
  const gid_t group = nobody->pw_gid;
  // The checker runs as nobody while the job belongs to root, so it cannot take the job's rights.
  // That is a warning only, and the status stays 0.
  const ProgramRun run = run_linepik_check_as(dir.path, user, group, {"--schedule", "cron.d/as-root"});
  EXPECT_EQ(placed("cron.d/as-root:1: warning: the folder @FOLDER@ was checked as nobody, not as the job's user root: "
                   "what that user may read and write can differ; check as root\n"
                   "linepik-check: no error, 1 warning: a run succeeds, but see the warnings\n"),
            run.err);
  EXPECT_EQ(0, run.status);
}

// The README's cron line, as it stands there, checks clean once its folder
// and program are this test's; read from standard input too.
TEST_F(ScheduleCheck, TheReadmesCronLineIsClean) {
  std::string readme = file_text(source / "README.md");
  // The newline in front ties the match to the start of a line, so the same text further into a
  // line is not taken. `at` is then the position of that newline, one before the cron line.
  const std::size_t at = readme.find("\n*/10 * * * * ");
  ASSERT_NE(std::string::npos, at) << "no cron line in README.md";
  // The length runs from `at`, not at + 1, and so takes in the closing newline: with `at` 10 and
  // the next newline at 31, it is 21 characters, from 11 to 31. Without a closing newline, substr
  // stops at the end of the text.
  std::string line = readme.substr(at + 1, readme.find('\n', at + 1) - at);
  // The README's paths become marks first, and placed() then puts in the real ones, as it does for
  // the fixtures.
  line = replaced_all(replaced_all(line, "/srv/screens", "@FOLDER@"), "/usr/bin/linepik", "@LINEPIK@");
  dir.write("readme.cron", placed(line));
  const std::string clean = "linepik-check: no error, no warning: a run succeeds\n";
  ProgramRun run = check_with({"--schedule", "readme.cron"});
  EXPECT_EQ(clean, run.err);
  EXPECT_EQ(0, run.status);
  run = run_linepik_check(dir.path, {"--schedule", "-"}, [&] {
    // The schedule becomes standard input before the checker starts, and "-" makes the checker
    // read it from there. The full path keeps the open independent of the current folder.
    const int fd = ::open((dir.path / "readme.cron").c_str(), O_RDONLY);
    ::dup2(fd, STDIN_FILENO);
  });
  EXPECT_EQ(clean, run.err);
  EXPECT_EQ(0, run.status);
}

// The shipped linepik.timer and linepik.service, their folder, program and
// user this test's, check clean; so does the service alone.
TEST_F(ScheduleCheck, TheShippedUnitsAreClean) {
  // The shipped unit runs as linepik, an account this machine need not have, and an unknown user
  // is an error to the checker. The current user's name takes its place, for the group too.
  const std::string user = ::getpwuid(::geteuid()) ? ::getpwuid(::geteuid())->pw_name : "root";
  std::string service = file_text(source / "examples/linepik.service");
  service = replaced_all(service, "WorkingDirectory=/srv/screens", "WorkingDirectory=@FOLDER@");
  service = replaced_all(service, "ExecStart=/usr/bin/linepik", "ExecStart=@LINEPIK@");
  service = replaced_all(replaced_all(service, "User=linepik", "User=" + user), "Group=linepik", "Group=" + user);
  fs::create_directories(dir.path / "shipped");
  dir.write("shipped/linepik.service", placed(service));
  // The timer is copied unchanged and must lie beside the service: when the timer is the file
  // checked, the checker goes on from it to the service in the same folder.
  dir.write("shipped/linepik.timer", file_text(source / "examples/linepik.timer"));
  for (const char* unit : {"shipped/linepik.timer", "shipped/linepik.service"}) {
    SCOPED_TRACE(unit);
    const ProgramRun run = check_with({"--schedule", unit});
    EXPECT_EQ("linepik-check: no error, no warning: a run succeeds\n", run.err);
    EXPECT_EQ(0, run.status);
  }
}

// The task the README's schtasks line makes, as Windows exports it,
// running the shipped linepik-task.cmd with this test's folder and program:
// no error, and only the warning that LOCAL SERVICE's rights are not the
// checker's to take.
TEST_F(ScheduleCheck, TheReadmesTaskIsCleanButForItsUser) {
  std::string script = file_text(source / "examples/linepik-task.cmd");
  script = replaced_all(script, "set \"SCREENS=C:\\Screens\"", "set \"SCREENS=@FOLDER@\"");
  script = replaced_all(script, "set \"LINEPIK=C:\\linepik\\linepik.exe\"", "set \"LINEPIK=@LINEPIK@\"");
  ASSERT_NE(std::string::npos, script.find("@FOLDER@")) << "linepik-task.cmd sets SCREENS no more";
  ASSERT_NE(std::string::npos, script.find("@LINEPIK@")) << "linepik-task.cmd sets LINEPIK no more";
  fs::create_directories(dir.path / "task");
  dir.write("task/linepik-task.cmd", placed(script));
  // The script must already be in the task folder, as the task leads the checker to it. check()
  // then adds the task's XML beside it, from the fixtures.
  const ProgramRun run = check("task/readme-task.xml");
  // The finding is on the line that runs linepik.exe.
  const std::size_t run_at = script.find("\"%LINEPIK%\"");
  ASSERT_NE(std::string::npos, run_at);
  // One more than the newlines before the match: with three of them, the line is 4. Counting in
  // the text that still holds marks is right, as putting in the paths adds no line.
  const auto line = 1 + std::count(script.begin(), script.begin() + static_cast<std::ptrdiff_t>(run_at), '\n');
  EXPECT_EQ(placed(task_user("@FOLDER@", "@TASKDIR@/linepik-task.cmd:" + std::to_string(line)) + "\n" +
                   "linepik-check: no error, 1 warning: a run succeeds, but see the warnings\n"),
            run.err);
  EXPECT_EQ(0, run.status);
}

// The same fixture as in the text report, with the same exit status, but the report now goes to
// standard output.
TEST_F(ScheduleCheck, JsonReportGivesEachFindingItsKind) {
  const ProgramRun run = check("random-dash.cron", {"--format=json"});
  EXPECT_EQ(1, run.status);
  const auto report = nlohmann::json::parse(run.out);
  // Has to stop the test if it fails: `report` is const, and its operator[] does not check the
  // index, so reading findings[0] of an empty list would be undefined.
  ASSERT_EQ(1u, report["findings"].size());
  EXPECT_EQ("random-dash.cron", report["findings"][0]["file"]);
  EXPECT_EQ(1, report["findings"][0]["line"]);
  EXPECT_EQ("schedule_random_variable", report["findings"][0]["kind"]);
  EXPECT_EQ(false, report["summary"]["run_succeeds"]);
}

// A schedule that cannot be read gives no finding and no summary, and status 2 keeps it apart from
// 1, a checked schedule whose run would fail.
TEST_F(ScheduleCheck, AnUnreadableScheduleIsAUsageError) {
  const ProgramRun run = check_with({"--schedule", "nothing-here.cron"});
  EXPECT_EQ("linepik-check: nothing-here.cron: No such file or directory\n", run.err);
  EXPECT_EQ(2, run.status);
}

}  // namespace
}  // namespace linepik::testing
