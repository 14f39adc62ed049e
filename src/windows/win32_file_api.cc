#include "windows/win32_file_api.h"

#include <windows.h>

namespace linepik {

std::uint32_t Win32FileApi::move_replacing(const std::wstring& from, const std::wstring& to) {
  if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
  return ::GetLastError();
}

// Asking for the right to delete, while sharing everything, is refused
// exactly when another handle does not share deletion.
bool Win32FileApi::held_open(const std::wstring& name) {
  const HANDLE handle = ::CreateFileW(name.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    ::CloseHandle(handle);
    return false;
  }
  return ::GetLastError() == ERROR_SHARING_VIOLATION;
}

void Win32FileApi::sleep(std::uint32_t milliseconds) { ::Sleep(milliseconds); }

std::uint64_t Win32FileApi::milliseconds_now() { return ::GetTickCount64(); }

}  // namespace linepik
