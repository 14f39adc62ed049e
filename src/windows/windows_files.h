#pragma once

#include <string>

#include "common/platform.h"

namespace linepik {

// Files through the wide Windows API, relative names from the current
// directory.
class WindowsFiles final : public Files {
 public:
  std::unique_ptr<InputFile> open_for_reading(const Text& name, std::string& error) override;
  std::unique_ptr<ScreenFile> create_screen(const Text& name, std::string& error) override;
};

// A name from LINEPIK.CFG is code page 437 bytes, whatever the system's code
// page: each byte becomes the character it stands for there, so a name
// means the same file on every machine. A NUL byte ends the name, as on
// POSIX.
std::wstring wide_name(const Text& name);

}  // namespace linepik
