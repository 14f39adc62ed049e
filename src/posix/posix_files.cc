#include "posix/posix_files.h"

#include "posix/posix_input_file.h"
#include "posix/posix_screen_file.h"

namespace linepik {

std::unique_ptr<InputFile> PosixFiles::open_for_reading(const Text& name, std::string& error) {
  return open_input_file(name, trusted_directories_, error);
}

std::unique_ptr<ScreenFile> PosixFiles::create_screen(const Text& name, std::string& error) {
  return create_screen_file(name, swept_directories_, error);
}

bool PosixFiles::check_screen(const Text& name, std::string& error) { return check_screen_file(name, error); }

}  // namespace linepik
