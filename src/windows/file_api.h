#pragma once

// The file calls whose refusals a screen waits out, and those whose
// arguments make a screen safe (a temporary made new, flushed before it is
// closed, moved through to the disk, given the old screen's rights), behind
// an interface of their own: a program really holding a file shows only
// the whole wait, and no test sees the disk's cache or a name taken at the
// moment, so those are tested against a fake of these. With them, the one
// question no test can arrange for real: whose a file is.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace linepik {

class FileApi {
 public:
  virtual ~FileApi() = default;
  // CreateFileW, with no security attributes or template: the handle, or
  // INVALID_HANDLE_VALUE with the last error set.
  virtual HANDLE create_file(const std::wstring& name, std::uint32_t access, std::uint32_t share,
                             std::uint32_t disposition) = 0;
  // FlushFileBuffers and CloseHandle: false, with the last error set, when
  // the system reports a failure. A closed handle is gone either way.
  virtual bool flush(HANDLE handle) = 0;
  virtual bool close(HANDLE handle) = 0;
  // GetFileType: FILE_TYPE_DISK for a file on a disk, or what else the
  // handle is of (a console, a pipe, a device).
  virtual std::uint32_t file_type(HANDLE handle) = 0;
  // MoveFileExW with `flags`: 0, or the system's error code.
  virtual std::uint32_t move_file(const std::wstring& from, const std::wstring& to, std::uint32_t flags) = 0;
  // The file's discretionary access list, as a self-relative security
  // descriptor; empty, with the last error set, when it cannot be read.
  virtual std::vector<unsigned char> access_list_of(const std::wstring& name) = 0;
  // SetSecurityInfo of the open file `handle` with `what` (the access list,
  // and whether it takes the folder's inheritable entries), giving it the
  // access list of `descriptor`, as access_list_of gave it: false, with the
  // last error set, when refused.
  virtual bool set_access_list(HANDLE handle, std::uint32_t what, const std::vector<unsigned char>& descriptor) = 0;
  // Whether the file's rights let this process delete, and so replace,
  // `name`, whatever handles others hold on it.
  virtual bool deletion_allowed(const std::wstring& name) = 0;
  // Whether `name` belongs to the user this process runs as: its owner is
  // the user of the process's token, or the owner that token gives what
  // the process creates (the Administrators group, when elevated). False
  // when either cannot be read.
  virtual bool owned_by_running_user(const std::wstring& name) = 0;
  virtual void sleep(std::uint32_t milliseconds) = 0;
  virtual std::uint64_t milliseconds_now() = 0;
};

}  // namespace linepik
