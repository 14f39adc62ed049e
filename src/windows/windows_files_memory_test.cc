// create_screen with one allocation made to fail: the first call's first,
// the next call's second, and so on until a call makes no allocation that
// fails. Whichever fails, the old screen stays as it was and no temporary
// is left beside it.
//
// This file replaces the global operator new for the whole test program;
// it counts only while a create_screen below goes on.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "windows/windows_files.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> calls{0};
std::atomic<long> fail_at{0};
std::atomic<bool> failed{false};

void* allocate(std::size_t size) {
  if (size == 0) size = 1;
  if (counting && ++calls == fail_at) {
    failed = true;
    throw std::bad_alloc();
  }
  void* memory = std::malloc(size);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

void* allocate_or_null(std::size_t size) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate_or_null(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate_or_null(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace linepik {
namespace {

namespace fs = std::filesystem;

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
    calls = 0;
    fail_at = at;
    failed = false;
    counting = true;
    try {
      const auto screen = files.create_screen("screen.txt", error);
    } catch (const std::bad_alloc&) {
    }
    counting = false;
    EXPECT_EQ(std::vector<std::string>{"screen.txt"}, names_in(dir));
    EXPECT_EQ("old", read("screen.txt"));
    if (!failed) break;
    allocations = at;
  }
  EXPECT_GT(allocations, 0);  // the sweep went through calls that allocate
  fs::current_path(before);
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

}  // namespace
}  // namespace linepik
