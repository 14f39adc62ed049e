/*
 * Prepares the console and then writes the whole banner in a single call.
 */
#include "run/banner.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "run/palette.h"

namespace linepik {

void show_banner(Console& console) {
  console.enter_text_mode();
  console.set_colour(banner_foreground, background);
  console.clear_screen();
  // Eight views for seven banner lines; the first keeps its default, an empty view.
  std::array<std::string_view, banner_lines.size() + 1> lines{};  // a blank line first
  std::copy(banner_lines.begin(), banner_lines.end(), lines.begin() + 1);
  console.write_lines(lines);
}

}  // namespace linepik
