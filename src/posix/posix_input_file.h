#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

#include "common/platform.h"
#include "posix/safe_path.h"

namespace linepik {

// A regular file opened for reading; null, with the system's reason in
// `error`, for anything else. `memo`: see walk_path.
std::unique_ptr<InputFile> open_input_file(const Text& name, WalkMemo& memo, std::string& error);

// The device and inode of a file's status.
FileIdentity file_identity(const struct stat& status);

}  // namespace linepik
