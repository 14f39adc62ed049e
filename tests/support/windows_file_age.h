#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <filesystem>

namespace linepik::testing {

// The file's or folder's last write, as a killed run would have left it,
// that many minutes ago.
inline void make_minutes_old(const std::filesystem::path& name, int minutes) {
  const HANDLE handle = ::CreateFileW(name.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, handle) << name;
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER ticks{{now.dwLowDateTime, now.dwHighDateTime}};
  ticks.QuadPart -= std::uint64_t(minutes) * 60 * 10'000'000;  // of 100 ns
  const FILETIME then{ticks.LowPart, ticks.HighPart};
  EXPECT_TRUE(::SetFileTime(handle, nullptr, nullptr, &then));
  ::CloseHandle(handle);
}

}  // namespace linepik::testing
