#pragma once

#include <functional>
#include <string_view>

#include "common/platform.h"
#include "common/settings.h"

namespace linepik {

inline constexpr std::string_view config_file_name = "LINEPIK.CFG";

// Opens LINEPIK.CFG in the current directory, reads its eight fields and
// closes it. `after_first_field` is called once the first field is read:
// from then on a failure is no longer one of opening the file.
// Throws StageError when the file cannot be opened or read, or holds fewer
// than eight fields.
Settings read_settings(Files& files, const std::function<void()>& after_first_field);

// Throws StageError when neither screen file is named.
void check_screen_files(const Settings& settings);

}  // namespace linepik
