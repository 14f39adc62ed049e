#pragma once

// What the two halves of the Windows files share: a handle owned from the
// call that opened it, the system's words for an error, and a file's
// identity. Included by the Windows files alone.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "common/platform.h"
#include "windows/windows_files.h"

namespace linepik {

// The system's words for the last error.
inline std::string system_reason() { return windows_reason(::GetLastError()); }

class Handle {
 public:
  explicit Handle(HANDLE handle) noexcept : handle_(handle) {}
  // Handed on whole, so that what takes a handle owns it from the call
  // that opened it: an allocation that fails on the way closes it.
  Handle(Handle&& other) noexcept : handle_(other.release()) {}
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle& operator=(Handle&&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  // Hands the handle on; this one closes nothing.
  HANDLE release() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }
  // Closes now; false, with the last error set, when the system reports a
  // failure. The handle is gone either way.
  bool close() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return ::CloseHandle(handle) != 0;
  }

 private:
  HANDLE handle_;
};

inline constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The volume and the file's index on it: one file, whatever name or case
// of it was opened.
inline std::optional<FileIdentity> identity_of_handle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

}  // namespace linepik
