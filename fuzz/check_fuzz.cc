// linepik-check's reading over files in memory: LINEPIK.CFG, the marker,
// the data file. Whatever the bytes, the check never crashes, writes
// nothing, holds one file open at most, and agrees with a run on the same
// files: an error exactly when the run fails, but for a run that fails on
// a blank line it drew, of which the check warns.
#include "check/check_files.h"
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
  const CheckResult result = check_files(checked);
  FUZZ_CHECK(checked.contents == files);
  FUZZ_CHECK(checked.most_open <= 1);
  FUZZ_CHECK(checked.open_now == 0);

  FakePlatform fake;
  fake.files.contents = files;
  run(fake.platform());
  const bool run_failed = !fake.diagnostics.lines.empty();
  const bool errors = result.count(Severity::error) > 0;
  if (errors) FUZZ_CHECK(run_failed);
  if (run_failed && !errors) {
    FUZZ_CHECK(fake.diagnostics.lines.size() == 1);
    FUZZ_CHECK(fake.diagnostics.lines[0].find(", the one drawn, is empty or only spaces") != std::string::npos);
  }
  return 0;
}
