// linepik-check --schedule's readers over any bytes: a crontab (a user's
// and a system one), a systemd timer with the same bytes as its service, a
// task's batch script. Whatever the bytes, no reader crashes or hangs, and
// every finding and run points at a line the file has.
#include <algorithm>

#include "check/schedule_crontab.h"
#include "check/schedule_systemd.h"
#include "check/schedule_task.h"
#include "check/xml_element.h"
#include "oracle.h"

namespace {

void expect_in_file(const linepik::ScheduleReading& reading, const std::string& bytes) {
  const std::size_t lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
  for (const linepik::Finding& finding : reading.findings) FUZZ_CHECK(finding.line <= lines);
  for (const linepik::ScheduledRun& run : reading.runs) {
    FUZZ_CHECK(run.line >= 1 && run.line <= lines);
    for (const int start : run.starts) FUZZ_CHECK(start >= 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace linepik;
  using namespace linepik::fuzzing;
  const std::string bytes = from_bytes(data, size);
  expect_in_file(read_crontab(bytes, "crontab", false, "linepik"), bytes);
  expect_in_file(read_crontab(bytes, "crontab", true, ""), bytes);
  expect_in_file(read_systemd_unit(bytes, "linepik.timer",
                                   [&](const std::string&, std::string& service) {
                                     service = bytes;
                                     return true;
                                   }),
                 bytes);
  ScheduleReading script;
  ScheduledRun timed;
  timed.starts = {0, 60000};
  read_task_script(bytes, "linepik-task.cmd", timed, script);
  expect_in_file(script, bytes);
  xml_as_utf8(bytes);
  return 0;
}
