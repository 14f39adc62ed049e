#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/screen_text.h"

namespace linepik {

// Texts are centred in this many columns, not 80.
inline constexpr int centring_width = 78;

// The text without the spaces (byte 32 only) at either end: empty when it
// is empty or only spaces.
std::string_view trimmed(std::string_view raw);

// Trims the text as trimmed() does and centres what is left:
// indent nearest_int((78 - length) / 2), ties to even, never below 0 so a
// longer text is written whole from the first column.
// Throws StageError when nothing is left.
ScreenText prepare_text(const Text& raw);

// The warning of a text, `what` naming it ("line 4"), longer once trimmed
// than centring_width, as a run and the checker give it; none for a text
// that fits.
std::optional<std::string> too_wide_warning(const std::string& what, std::string_view raw);

// The title as shown: both halves joined by two spaces, untrimmed.
// Throws StageError when it is too long to hold.
Text assemble_title(const Text& title_left, const Text& title_right);

}  // namespace linepik
