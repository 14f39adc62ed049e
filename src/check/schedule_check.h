#pragma once

#include <functional>
#include <optional>
#include <string>

#include "check/check_files.h"
#include "check/schedule_job.h"
#include "check/xml_element.h"

namespace linepik {

// An account of the system the check runs on.
struct Account {
  std::string name;
  std::string home;
};

// The folder check of a job's folder, as its user where the checker can.
struct FolderCheck {
  std::string refused;     // why the job's user cannot enter the folder; empty when it can
  CheckResult result;      // the folder's findings, their files named from the folder
  std::string checked_as;  // the user it was checked as, when not the job's
};

enum class ProgramState { missing, not_executable, executable };

// What the schedule check takes from its platform.
struct ScheduleSeam {
  // A file's bytes, standard input for "-"; false with the reason.
  std::function<bool(const std::string& name, std::string& bytes, std::string& error)> read_file;
  // The system's account of that name; none when there is none. Null
  // where the jobs' users are not this system's to look up.
  std::function<std::optional<Account>(const std::string& name)> account;
  std::function<std::string()> current_user;
  std::function<ProgramState(const std::string& path)> program;
  // The folder's own check, as `user` where the checker can.
  std::function<FolderCheck(const std::string& folder, const std::string& user)> check_folder;
  // The checker's own PATH, searched after the usual folders for the full
  // path a job should name.
  std::string checker_path = {};
  // The XML parser a Windows task is read with; none where none is built.
  XmlReader read_xml = nullptr;
  // Whether paths are Windows paths here (C:\...): elsewhere a task's
  // folders and programs are not looked for.
  bool windows = false;
};

// Reads the schedule in `name` and checks each LINEPIK run it starts and
// that run's folder; none, with the reason in `error`, when the file
// cannot be read.
std::optional<CheckResult> check_schedule(const std::string& name, const ScheduleSeam& seam, std::string& error);

// What a schedule file is, by its content, and its name where that is
// plain.
enum class ScheduleFileKind { crontab, system_crontab, systemd_unit, task_xml, task_script };
ScheduleFileKind schedule_file_kind(const std::string& name, std::string_view bytes);

// A length of time as the report gives it: "9 min", "30 s", "0.05 s".
std::string duration_text(int hundredths);

}  // namespace linepik
