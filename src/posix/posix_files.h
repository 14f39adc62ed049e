#pragma once

#include <vector>

#include "common/platform.h"
#include "posix/posix_screen_file.h"
#include "posix/safe_path.h"

namespace linepik {

// Files on the POSIX file system, relative names from the current directory.
// A screen it makes must go before it does: the screen may work in the
// current directory it holds (see WalkMemo).
class PosixFiles final : public Files {
 public:
  PosixFiles() : calls_(system_calls_) {}
  // A test's stand-in for the calls that put screens in place.
  explicit PosixFiles(ScreenCalls& calls) : calls_(calls) {}
  std::unique_ptr<InputFile> open_for_reading(const Text& name, std::string& error) override;
  std::unique_ptr<ScreenFile> create_screen(const Text& name, std::string& error) override;
  ScreenTarget check_screen(const Text& name, std::string& error) override;
  std::optional<FileIdentity> identity_of(const Text& name) override;
  void keep_screens_off(const std::vector<FileIdentity>& files) override { inputs_ = files; }
  bool add_name(const Text& name, const Text& kept, std::string& error) override;
  void remove_name(const Text& kept) override;

 private:
  ScreenCalls system_calls_;
  ScreenCalls& calls_;
  std::vector<FileIdentity> inputs_;
  WalkMemo memo_;
};

}  // namespace linepik
