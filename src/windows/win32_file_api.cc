#include "windows/win32_file_api.h"

#include <windows.h>

namespace linepik {

std::uint32_t Win32FileApi::move_replacing(const std::wstring& from, const std::wstring& to) {
  if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
  return ::GetLastError();
}

// Asking for the right to delete, while sharing everything: a handle of
// another program that does not share deletion refuses it for sharing, not
// for the file's rights.
bool Win32FileApi::deletion_allowed(const std::wstring& name) {
  const HANDLE handle = ::CreateFileW(name.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    ::CloseHandle(handle);
    return true;
  }
  return ::GetLastError() == ERROR_SHARING_VIOLATION;
}

void Win32FileApi::sleep(std::uint32_t milliseconds) { ::Sleep(milliseconds); }

std::uint64_t Win32FileApi::milliseconds_now() { return ::GetTickCount64(); }

}  // namespace linepik
