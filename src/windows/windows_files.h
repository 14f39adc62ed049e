#pragma once

#include <string>
#include <vector>

#include "common/platform.h"
#include "windows/win32_file_api.h"

namespace linepik {

// Files through the wide Windows API, relative names from the current
// directory.
class WindowsFiles final : public Files {
 public:
  WindowsFiles() : api_(system_api_) {}
  // A test's watch on the calls that put screens in place.
  explicit WindowsFiles(FileApi& api) : api_(api) {}
  std::unique_ptr<InputFile> open_for_reading(const Text& name, std::string& error) override;
  std::unique_ptr<ScreenFile> create_screen(const Text& name, std::string& error) override;
  ScreenTarget check_screen(const Text& name, std::string& error) override;
  std::optional<FileIdentity> identity_of(const Text& name) override;
  bool add_name(const Text& name, const Text& kept, std::string& error) override;
  void remove_name(const Text& kept) override;
  void keep_screens_off(const std::vector<FileIdentity>& files) override { inputs_ = files; }

 private:
  Win32FileApi system_api_;
  FileApi& api_;
  std::vector<std::wstring> swept_folders_;  // as long_form gives them
  std::vector<FileIdentity> inputs_;
};

// The system's text for an error code, without its line end and full
// stop; "system error N" where it has none.
std::string windows_reason(unsigned long code);

// A name from LINEPIK.CFG is code page 437 bytes, whatever the system's code
// page: each byte becomes the character it stands for there, so a name
// means the same file on every machine. A NUL byte ends the name, as on
// POSIX.
std::wstring wide_name(const Text& name);

// A UTF-8 text (a command line's word, a name from a task's XML) as the
// wide API takes it.
std::wstring wide_of_utf8(std::string_view text);

// The file `target` names, as a full name split into its folder, in the
// form that lifts MAX_PATH ("\\?\C:\...\", "\\?\UNC\server\share\...\")
// and ending in a separator, and its leaf: a temporary's name in that
// folder may be longer than MAX_PATH when the target's own is not. Both
// empty, with the last error set, when the system cannot make the name
// full or it names a folder.
struct LongForm {
  std::wstring folder;
  std::wstring leaf;
};
LongForm long_form(const std::wstring& target);

// Puts a written screen, `temporary`, in the place of `target`. While a
// program holds the old screen open, or another run is replacing it, the
// system refuses the move; it is tried again after a short pause, growing,
// until screen_wait_bound has passed. False, with the cause in `error`,
// past that (a holder, or the old screen's rights), or at once on any
// other refusal.
bool put_in_place(FileApi& api, const std::wstring& temporary, const std::wstring& target, std::string& error);

}  // namespace linepik
