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
    const std::vector<std::string> err = lines_of(run.err);
    ASSERT_EQ(c.err.size(), err.size()) << run.err;
    for (std::size_t k = 0; k < err.size(); ++k) {
      EXPECT_TRUE(matches(c.err[k], err[k])) << "line " << k + 1 << ": " << err[k];
    }
    if (c.out_holds.empty()) {
      EXPECT_EQ("", run.out);
    } else {
      EXPECT_NE(std::string::npos, run.out.find(c.out_holds)) << run.out;
    }
    EXPECT_EQ(before, files_in(dir.path)) << "the check wrote in the directory";
  }
}

}  // namespace
}  // namespace linepik::testing
