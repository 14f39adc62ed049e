#include "run/banner.h"

namespace linepik {

void show_banner(const Console& console) {
  console.enter_text_mode();
  console.set_colour(banner_foreground, background);
  console.clear_screen();
  write_line(console, "");
  for (std::string_view line : banner_lines) write_line(console, line);
}

}  // namespace linepik
