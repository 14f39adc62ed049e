#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/conversion_advice.h"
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
  // What was found, in words that stay when the text is worded anew
  // ("blank_line", "screen_unfit"): the JSON report's "kind".
  std::string kind = {};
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

// LINEPIK.CFG as the checker's own system sees it, beside what a run
// makes of it.
struct ConfigFacts {
  bool present = false;     // a file of that name is there, whether a run may read it or not
  std::string other_owner;  // in a check as root: the user it belongs to, when not root
};

// Reads LINEPIK.CFG and its data file through `files` as a run does, and
// asks whether each screen could be written, writing nothing. Every
// finding is kept, in the order a run would meet them; a failure that
// leaves nothing further to read ends the check there.
CheckResult check_files(Files& files, const ConversionAdvice& advice, const ConfigFacts& config = {});

}  // namespace linepik
