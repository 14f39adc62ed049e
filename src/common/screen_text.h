#pragma once

#include <cstdint>

#include "common/text.h"

namespace linepik {

// A trimmed, non-empty text and the spaces written in front of it.
struct ScreenText {
  Text text;
  std::int16_t indent = 0;
};

// What both screens show: the title and the chosen line.
struct ScreenTexts {
  ScreenText title;
  ScreenText line;
};

// The SGR parameters of the ANSI screen's title and line. Here, not with
// the screens, because the configuration's colour names resolve to them.
struct ScreenColours {
  Text title_sgr;
  Text line_sgr;
};

}  // namespace linepik
