/*
 * Writes a text, then ends its line, as two console calls.
 */
#include "common/platform.h"

namespace linepik {

void write_line(const Console& console, std::string_view text) {
  console.write_text(text);
  console.end_line();
}

}  // namespace linepik
