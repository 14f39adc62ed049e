#pragma once

// The reading half of the Windows files: LINEPIK.CFG and the data file.

#include <memory>
#include <string>

#include "common/platform.h"
#include "windows/file_api.h"

namespace linepik {

// The file `name` open for reading; null, with the system's reason in
// `error`, when refused or when it is no file on a disk.
std::unique_ptr<InputFile> open_input_file(FileApi& api, const std::wstring& name, std::string& error);

}  // namespace linepik
