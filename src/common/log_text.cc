#include "common/log_text.h"

namespace linepik {

std::string log_line(std::string_view text) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string line;
  line.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\') {
      line += "\\\\";
    } else if (byte == '\n') {
      line += "\\n";
    } else if (byte == '\r') {
      line += "\\r";
    } else if (byte == '\t') {
      line += "\\t";
    } else if (byte < 0x20 || byte > 0x7e) {
      line += "\\x";
      line += digits[byte >> 4];
      line += digits[byte & 0xf];
    } else {
      line += c;
    }
  }
  return line;
}

}  // namespace linepik
