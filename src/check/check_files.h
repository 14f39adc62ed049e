#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/platform.h"
#include "common/screen_text.h"
#include "config/read_settings.h"

namespace linepik {

enum class Severity { error, warning };

// One finding, for the form FILE:LINE: error: TEXT. Names and texts are
// the bytes of the user's files, escaped only when printed.
struct Finding {
  Severity severity = Severity::error;
  Text file;
  std::size_t line = 0;  // 0 where no line applies
  std::string text;
};

// What checking found, and what the previews take from it.
struct CheckResult {
  std::vector<Finding> findings;
  ConfigValues config;
  std::optional<ScreenColours> colours;
  std::optional<ScreenText> title;
  std::int16_t line_count = 0;  // of the data file, once counted without error

  std::size_t count(Severity severity) const;
};

// Reads LINEPIK.CFG and its data file through `files` as a run does, and
// asks whether each screen could be written, writing nothing. Every
// finding is kept, in the order a run would meet them; a failure that
// leaves nothing further to read ends the check there.
CheckResult check_files(Files& files);

}  // namespace linepik
