#include "posix/posix_files.h"

#include "posix/posix_input_file.h"
#include "posix/posix_screen_file.h"

namespace linepik {

std::unique_ptr<InputFile> PosixFiles::open_for_reading(const Text& name, std::string& error) {
  return open_input_file(name, error);
}

std::unique_ptr<ScreenFile> PosixFiles::create_screen(const Text& name, std::string& error) {
  return create_screen_file(name, error);
}

// The same path create_screen takes, links followed only as it follows
// them, but only looked at: nothing is opened for writing or created.
bool PosixFiles::check_screen(const Text& name, std::string& error) {
  constexpr int most_links = 40;
  std::string path = name;
  for (int links = 0; links <= most_links; ++links) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
      if (errno != ENOENT) {
        error = system_reason();
        return false;
      }
      break;  // created in its directory
    }
    if (S_ISLNK(status.st_mode)) {
      if (!follow_link(path, error)) return false;
      continue;
    }
    if (S_ISDIR(status.st_mode)) {
      error = system_reason(EISDIR);
      return false;
    }
    // Rewritten in place when the file may be written, replaced when its
    // directory may be.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return true;
    break;
  }
  const std::string directory = directory_of(path);
  const char* const at = directory.empty() ? "." : directory.c_str();
  struct stat status {};
  if (::stat(at, &status) != 0) {
    error = "directory " + std::string(at) + ": " + system_reason();
    return false;
  }
  if (!S_ISDIR(status.st_mode)) {
    error = "directory " + std::string(at) + ": " + system_reason(ENOTDIR);
    return false;
  }
  if (::faccessat(AT_FDCWD, at, W_OK | X_OK, AT_EACCESS) != 0) {
    error = "directory " + std::string(at) + " may not be written: " + system_reason();
    return false;
  }
  return true;
}

}  // namespace linepik
