#pragma once

#include <cstdint>
#include <string_view>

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

// The SGR parameters of the ANSI screen's title and line.
struct ScreenColours {
  Text title_sgr;
  Text line_sgr;
};

// 24 spaces and the credit: the footer line of both screens.
inline constexpr std::string_view footer_text = "                        Presented By FENWICK ARDO WORKS";
static_assert(footer_text.size() == 55);

}  // namespace linepik
