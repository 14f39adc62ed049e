#pragma once

#include "common/platform.h"

namespace linepik {

// Files on the POSIX file system, relative names from the current directory.
class PosixFiles final : public Files {
 public:
  std::unique_ptr<InputFile> open_for_reading(const Text& name, std::string& error) override;
  std::unique_ptr<ScreenFile> create_screen(const Text& name, std::string& error) override;
  bool check_screen(const Text& name, std::string& error) override;
};

}  // namespace linepik
