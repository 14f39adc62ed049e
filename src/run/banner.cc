/*
 * Paints the opening screen through the given Console and sets no other colour before returning.
 */
#include "run/banner.h"

#include "run/palette.h"

namespace linepik {

void show_banner(Console& console) {
  console.enter_text_mode();
  console.set_colour(banner_foreground, background);
  console.clear_screen();
  console.write_line("");
  for (std::string_view line : banner_lines) console.write_line(line);
}

}  // namespace linepik
