/*
 * Turns raw text into what a screen shows, trimmed of spaces and with a centring indent, and joins
 * the two title halves under a length limit.
 */
#include "screens/prepare_text.h"

#include <string>

#include "common/failure.h"
#include "common/nearest_int.h"

namespace linepik {

// The result is a view into the caller's bytes, so those must outlive it; tabs are kept.
std::string_view trimmed(std::string_view raw) {
  const std::size_t first = raw.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  // For "  ab " first is 2 and the last non-space is 3, giving length 2.
  return raw.substr(first, raw.find_last_not_of(' ') + 1 - first);
}

ScreenText prepare_text(const Text& raw) {
  const std::string_view text = trimmed(raw);
  if (text.empty()) throw StageError("text is empty after trimming");
  ScreenText prepared;
  prepared.text = Text(text);
  // Signed, so text wider than centring_width gives a negative spare instead of wrapping round.
  const auto spare = static_cast<std::int64_t>(centring_width) - static_cast<std::int64_t>(prepared.text.size());
  prepared.indent = spare > 0 ? nearest_int(spare, 2) : std::int16_t{0};
  return prepared;
}

std::optional<std::string> too_wide_warning(const std::string& what, std::string_view raw) {
  const std::size_t length = trimmed(raw).size();
  if (length <= static_cast<std::size_t>(centring_width)) return std::nullopt;
  return what + " is " + std::to_string(length) + " bytes long, more than " + std::to_string(centring_width) +
         ": it is not centred and the display wraps it";
}

Text assemble_title(const Text& title_left, const Text& title_right) {
  // The two joining spaces count towards max_text_length.
  Text title = title_left + "  " + title_right;
  if (title.size() > max_text_length) {
    throw StageError("the title, values 1 and 6 of LINEPIK.CFG joined, is longer than " +
                     std::to_string(max_text_length) + " bytes");
  }
  return title;
}

}  // namespace linepik
