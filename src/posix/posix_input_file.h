#pragma once

#include <memory>
#include <string>

#include "common/platform.h"

namespace linepik {

// A regular file opened for reading; null, with the system's reason in
// `error`, for anything else.
std::unique_ptr<InputFile> open_input_file(const Text& name, std::string& error);

}  // namespace linepik
