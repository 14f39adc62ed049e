/*
 * Puts the file interface on real Win32 calls; with no data members, it needs no setup and no
 * order of calls.
 */
#pragma once

#include "windows/file_api.h"

namespace linepik {

class Win32FileApi final : public FileApi {
 public:
  std::uint32_t move_replacing(const std::wstring& from, const std::wstring& to) override;
  bool deletion_allowed(const std::wstring& name) override;
  bool owned_by_running_user(const std::wstring& name) override;
  void sleep(std::uint32_t milliseconds) override;
  std::uint64_t milliseconds_now() override;
};

}  // namespace linepik
