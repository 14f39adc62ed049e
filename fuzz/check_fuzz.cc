// linepik-check's reading over files in memory: LINEPIK.CFG, the marker,
// the data file. Whatever the bytes, the check never crashes, writes
// nothing, holds one file open at most, and agrees with a run on the same
// files: an error exactly when the run fails, but for a blank line among
// those a run can draw, an error that a run drawing another line escapes.
#include <algorithm>

#include "check/check_files.h"
#include "choice/line_count.h"
#include "oracle.h"
#include "run/run.h"
#include "support/fake_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace linepik;
  using namespace linepik::fuzzing;
  const std::string bytes = from_bytes(data, size);
  const std::string marker = "\n#DATA#\n";
  const std::size_t at = bytes.find(marker);
  std::map<std::string, std::string> files{{"LINEPIK.CFG", bytes.substr(0, at)}};
  if (at != std::string::npos) files["LINES.DAT"] = bytes.substr(at + marker.size());

  FakeFiles checked;
  checked.contents = files;
  const CheckResult result = check_files(checked, posix_conversion_advice("."));
  FUZZ_CHECK(checked.contents == files);
  FUZZ_CHECK(checked.most_open <= 1);
  FUZZ_CHECK(checked.open_now == 0);

  FakePlatform fake;
  fake.files.contents = files;
  run(fake.platform());
  const bool run_failed = !fake.diagnostics.lines.empty();
  const bool errors = result.count(Severity::error) > 0;
  if (run_failed) FUZZ_CHECK(errors);
  if (errors && !run_failed) {
    const auto lines = reference_lines(files.count("LINES.DAT") ? files["LINES.DAT"] : "");
    FUZZ_CHECK(lines);
    const std::size_t drawable = std::min<std::size_t>(lines->size(), choosable_lines);
    FUZZ_CHECK(std::any_of(lines->begin(), lines->begin() + static_cast<std::ptrdiff_t>(drawable),
                           [](const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; }));
  }
  return 0;
}
