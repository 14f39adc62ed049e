#pragma once

#include <cstdint>

#include "common/text.h"

namespace linepik {

// A trimmed, non-empty text and the spaces written in front of it.
struct ScreenText {
  Text text;
  std::int16_t indent = 0;
};

// 24 spaces and the credit: the footer line of both screens.
inline const Text footer_text = Text(24, ' ') + "Presented By FENWICK ARDO WORKS";

}  // namespace linepik
