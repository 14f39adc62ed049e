#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "common/platform.h"
#include "posix/safe_path.h"

namespace linepik {

// The looks that decide between replacing a screen and writing it in
// place: the system's own, unless a test stands in for them with what
// another run's rename over the name can make them report.
struct ScreenLooks {
  int (*at_name)(int directory, const char* name, struct stat* status) = [](int directory, const char* name,
                                                                            struct stat* status) {
    return ::fstatat(directory, name, status, AT_SYMLINK_NOFOLLOW);
  };
  int (*at_descriptor)(int fd, struct stat* status) = [](int fd, struct stat* status) { return ::fstat(fd, status); };
};

// A screen to be written under `name`, replaced whole or written in place
// as the file there calls for; null, with `error`, when refused. A
// directory in `swept` has been cleared of killed runs' temporaries
// already; one cleared now joins it.
std::unique_ptr<ScreenFile> create_screen_file(const Text& name, SeenDirectories& swept, std::string& error,
                                               const ScreenLooks& looks = {});

// Whether create_screen_file could write `name` now, asked without
// creating or opening anything for writing; false, with `error`, if not.
bool check_screen_file(const Text& name, std::string& error);

}  // namespace linepik
