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

// 24 spaces and the credit: the footer line of both screens.
inline constexpr std::string_view footer_text = "                        Presented By FENWICK ARDO WORKS";
static_assert(footer_text.size() == 55);

}  // namespace linepik
