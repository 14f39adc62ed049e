#pragma once

#include <memory>
#include <string>

#include "common/platform.h"
#include "posix/safe_path.h"

namespace linepik {

// A screen to be written under `name`, replaced whole or written in place
// as the file there calls for; null, with `error`, when refused. A
// directory in `swept` has been cleared of killed runs' temporaries
// already; one cleared now joins it.
std::unique_ptr<ScreenFile> create_screen_file(const Text& name, SeenDirectories& swept, std::string& error);

// Whether create_screen_file could write `name` now, asked without
// creating or opening anything for writing; false, with `error`, if not.
bool check_screen_file(const Text& name, std::string& error);

}  // namespace linepik
