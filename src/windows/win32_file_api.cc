/*
 * Carries file, security and timing requests to Win32 and hands back plain handles, bools, codes
 * and byte vectors; the class holds no state. When creating, flushing, closing or setting an
 * access list fails, the cause stays in the thread's last error, so a caller must read it before
 * another system call. An old screen's access list travels as raw descriptor bytes from
 * access_list_of to set_access_list. Answers of unknown size take two calls: one without a buffer
 * for the size, one to fill it.
 */
#include "windows/win32_file_api.h"

#include <aclapi.h>

namespace linepik {

HANDLE Win32FileApi::create_file(const std::wstring& name, std::uint32_t access, std::uint32_t share,
                                 std::uint32_t disposition) {
  // With no security attributes, a new file starts with the access list its folder gives it, and
  // child processes do not inherit the handle.
  return ::CreateFileW(name.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool Win32FileApi::flush(HANDLE handle) { return ::FlushFileBuffers(handle) != 0; }

bool Win32FileApi::close(HANDLE handle) { return ::CloseHandle(handle) != 0; }

std::uint32_t Win32FileApi::file_type(HANDLE handle) { return ::GetFileType(handle); }

// Returns 0 for success, otherwise the system's code, by which put_in_place chooses between trying
// again and giving up.
std::uint32_t Win32FileApi::move_file(const std::wstring& from, const std::wstring& to, std::uint32_t flags) {
  if (::MoveFileExW(from.c_str(), to.c_str(), flags)) return 0;
  return ::GetLastError();
}

std::vector<unsigned char> Win32FileApi::access_list_of(const std::wstring& name) {
  DWORD size = 0;
  ::GetFileSecurityW(name.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
  std::vector<unsigned char> descriptor(size);
  if (size == 0 || !::GetFileSecurityW(name.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), size, &size)) {
    descriptor.clear();
  }
  return descriptor;
}

bool Win32FileApi::set_access_list(HANDLE handle, std::uint32_t what, const std::vector<unsigned char>& descriptor) {
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL list = nullptr;
  // Empty is how access_list_of reports failure, so there is no descriptor to parse; the error set
  // here gives the caller a reason to show.
  if (descriptor.empty()) {
    ::SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return false;
  }
  if (!::GetSecurityDescriptorDacl(const_cast<unsigned char*>(descriptor.data()), &present, &list, &defaulted)) {
    return false;
  }
  // A descriptor without a list allows everyone full access, and so does the null list passed for
  // it. SetSecurityInfo returns its code, which is then stored as the last error.
  const DWORD code = ::SetSecurityInfo(handle, SE_FILE_OBJECT, what, nullptr, nullptr, present ? list : nullptr, nullptr);
  ::SetLastError(code);
  return code == ERROR_SUCCESS;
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
  // True makes put_in_place blame a program holding the file, false the denied access.
  return ::GetLastError() == ERROR_SHARING_VIOLATION;
}

namespace {

// What GetTokenInformation gives for `kind`, whose SID the caller reads;
// empty when refused.
std::vector<unsigned char> token_information(TOKEN_INFORMATION_CLASS kind) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  ::GetTokenInformation(token, kind, nullptr, 0, &size);
  std::vector<unsigned char> bytes(size);
  if (size == 0 || !::GetTokenInformation(token, kind, bytes.data(), size, &size)) bytes.clear();
  ::CloseHandle(token);
  return bytes;
}

}  // namespace

bool Win32FileApi::owned_by_running_user(const std::wstring& name) {
  DWORD size = 0;
  ::GetFileSecurityW(name.c_str(), OWNER_SECURITY_INFORMATION, nullptr, 0, &size);
  std::vector<unsigned char> descriptor(size);
  // Points into `descriptor`, which must outlive the comparisons below.
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (size == 0 || !::GetFileSecurityW(name.c_str(), OWNER_SECURITY_INFORMATION, descriptor.data(), size, &size) ||
      !::GetSecurityDescriptorOwner(descriptor.data(), &owner, &defaulted) || owner == nullptr) {
    return false;
  }
  const std::vector<unsigned char> user = token_information(TokenUser);
  // New files get the token's default owner, which can be a group such as Administrators in an
  // elevated run, so either SID counts.
  const std::vector<unsigned char> creator = token_information(TokenOwner);
  return (!user.empty() && ::EqualSid(owner, reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid)) ||
         (!creator.empty() && ::EqualSid(owner, reinterpret_cast<const TOKEN_OWNER*>(creator.data())->Owner));
}

void Win32FileApi::sleep(std::uint32_t milliseconds) { ::Sleep(milliseconds); }

// Counts from system start, so setting the clock cannot stretch or cut a wait measured with it.
std::uint64_t Win32FileApi::milliseconds_now() { return ::GetTickCount64(); }

}  // namespace linepik
