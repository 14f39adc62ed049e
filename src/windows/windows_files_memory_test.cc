// create_screen with one allocation made to fail: the first call's first,
// the next call's second, and so on until a call makes no allocation that
// fails. Whichever fails, the old screen stays as it was and no temporary
// is left beside it.
//
// The test program is built with tests/support/failing_allocation.cc,
// which replaces the global operator new; it counts only while a
// create_screen below goes on.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "support/failing_allocation.h"
#include "windows/windows_files.h"

namespace linepik {
namespace {

namespace fs = std::filesystem;
using testing::allocation_failure;

std::vector<std::string> names_in(const fs::path& directory) {
  std::vector<std::string> all;
  for (const auto& entry : fs::directory_iterator(directory)) all.push_back(entry.path().filename().string());
  return all;
}

std::string read(const fs::path& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(WindowsFilesMemory, AnAllocationThatFailsLeavesTheOldScreenAndNoTemporary) {
  const fs::path before = fs::current_path();
  const fs::path dir = fs::temp_directory_path() / ("linepik-memory-" + std::to_string(::GetCurrentProcessId()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::current_path(dir);
  std::ofstream("screen.txt", std::ios::binary) << "old";
  WindowsFiles files;
  long allocations = 0;
  for (long at = 1;; ++at) {
    SCOPED_TRACE(at);
    std::string error;
    allocation_failure.start(at);
    try {
      const auto screen = files.create_screen("screen.txt", error);
    } catch (const std::bad_alloc&) {
    }
    allocation_failure.stop();
    EXPECT_EQ(std::vector<std::string>{"screen.txt"}, names_in(dir));
    EXPECT_EQ("old", read("screen.txt"));
    if (!allocation_failure.failed) break;
    allocations = at;
  }
  EXPECT_GT(allocations, 0);  // the sweep went through calls that allocate
  fs::current_path(before);
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

}  // namespace
}  // namespace linepik
