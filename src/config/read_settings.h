#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/failure.h"
#include "common/platform.h"
#include "common/settings.h"

namespace linepik {

inline constexpr std::string_view config_file_name = "LINEPIK.CFG";

// A value of LINEPIK.CFG, from 1 to 8, as the diagnostics name it:
// "value 7 (title colour)".
std::string config_value_label(std::size_t number);

// Opens LINEPIK.CFG in the current directory, reads its eight fields and
// closes it. `after_first_field` is called once the first field is read:
// from then on a failure is no longer one of opening the file. Lines ended
// by a lone LF leave a warning.
// Throws StageError when the file cannot be opened or read, holds fewer
// than eight fields, or a value is too long.
Settings read_settings(Files& files, const std::function<void()>& after_first_field, Warnings& warnings);

// Throws StageError when neither screen file is named.
void check_screen_files(const Settings& settings);

}  // namespace linepik
