/*
 * Turns raw text into a trimmed text with its indent. The title takes two steps: assemble_title
 * joins the halves, and prepare_text can then trim and centre the result.
 */
#include "screens/prepare_text.h"

#include <string>

#include "common/failure.h"
#include "common/nearest_int.h"

namespace linepik {

ScreenText prepare_text(const Text& raw) {
  const std::size_t first = raw.find_first_not_of(' ');
  if (first == Text::npos) throw StageError("text is empty after trimming");
  const std::size_t last = raw.find_last_not_of(' ');
  ScreenText prepared;
  prepared.text = raw.substr(first, last - first + 1);
  // Signed, because a text over 78 bytes makes this negative: 300 bytes give -222 and indent 0,
  // while 5 bytes give 73, whose half, 36.5, goes to the even 36.
  const auto spare = static_cast<std::int64_t>(centring_width) - static_cast<std::int64_t>(prepared.text.size());
  prepared.indent = spare > 0 ? nearest_int(spare, 2) : std::int16_t{0};
  return prepared;
}

std::string too_wide_warning(const std::string& what, std::size_t length) {
  return what + " is " + std::to_string(length) + " bytes long, more than " + std::to_string(centring_width) +
         ": it is not centred and the display wraps it";
}

Text assemble_title(const Text& title_left, const Text& title_right) {
  Text title = title_left + "  " + title_right;
  // Measured before any trimming, so outer spaces count towards the limit.
  if (title.size() > max_text_length) {
    throw StageError("the title, values 1 and 6 of LINEPIK.CFG joined, is longer than " +
                     std::to_string(max_text_length) + " bytes");
  }
  return title;
}

}  // namespace linepik
