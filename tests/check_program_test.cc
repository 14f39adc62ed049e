// linepik-check run whole on each fixture of the shared table: what it
// reports, line by line, what it prints, its exit status, and that it
// wrote nothing.
#include <gtest/gtest.h>

#include "check_cases.h"
#include "support/program.h"

namespace linepik::testing {
namespace {

std::map<std::string, std::string> files_in(const fs::path& root) {
  std::map<std::string, std::string> all;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().lexically_relative(root).string();
    std::ifstream in(entry.path(), std::ios::binary);
    all[name] = entry.is_directory() ? "<dir>" : std::string(std::istreambuf_iterator<char>(in), {});
  }
  return all;
}

TEST(CheckProgram, EveryFixtureOfTheTable) {
  for (const CheckCase& c : check_cases()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const std::string& name : c.directories) fs::create_directories(dir.path / name);
    for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
    const auto before = files_in(dir.path);
    const ProgramRun run = run_linepik_check(dir.path, c.arguments);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(c.status, run.status) << run.err;
    expect_reported(c, run.out, run.err);
    EXPECT_EQ(before, files_in(dir.path)) << "the check wrote in the directory";
  }
}

}  // namespace
}  // namespace linepik::testing
