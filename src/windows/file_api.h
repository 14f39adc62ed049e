#pragma once

// The file calls whose refusals a screen waits out, behind an interface of
// their own: a program really holding a file shows only the whole wait, so
// the waiting itself is tested against a fake of these. With them, the one
// question no test can arrange for real: whose a file is.

#include <cstdint>
#include <string>

namespace linepik {

class FileApi {
 public:
  virtual ~FileApi() = default;
  // `from` under the name `to` in one step, replacing a file there, on the
  // disk when it returns: 0, or the system's error code.
  virtual std::uint32_t move_replacing(const std::wstring& from, const std::wstring& to) = 0;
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
