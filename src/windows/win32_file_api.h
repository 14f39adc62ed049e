#pragma once

#include "windows/file_api.h"

namespace linepik {

// The system's calls. Not final: a test's fake takes them all but the
// few it watches or answers itself.
class Win32FileApi : public FileApi {
 public:
  HANDLE create_file(const std::wstring& name, std::uint32_t access, std::uint32_t share,
                     std::uint32_t disposition) override;
  bool flush(HANDLE handle) override;
  bool close(HANDLE handle) override;
  std::uint32_t file_type(HANDLE handle) override;
  std::uint32_t move_file(const std::wstring& from, const std::wstring& to, std::uint32_t flags) override;
  std::vector<unsigned char> access_list_of(const std::wstring& name) override;
  bool set_access_list(HANDLE handle, std::uint32_t what, const std::vector<unsigned char>& descriptor) override;
  bool deletion_allowed(const std::wstring& name) override;
  bool owned_by_running_user(const std::wstring& name) override;
  void sleep(std::uint32_t milliseconds) override;
  std::uint64_t milliseconds_now() override;
};

}  // namespace linepik
