#include "common/log_text.h"

namespace linepik {
namespace {

constexpr char digits[] = "0123456789abcdef";

bool printable(unsigned char byte) { return byte >= 0x20 && byte <= 0x7e; }

// Either case: a reader of the line may take \xAB for a byte as well.
bool hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Whether a backslash shown before `rest` would begin an escape: rest
// starts with something shown as an escape, a backslash, or what follows a
// backslash in one (n, r, t, x and two hex digits).
bool reads_as_escape(std::string_view rest) {
  if (rest.empty()) return false;
  const char next = rest[0];
  if (!printable(static_cast<unsigned char>(next)) || next == '\\' || next == 'n' || next == 'r' || next == 't') {
    return true;
  }
  return next == 'x' && rest.size() >= 3 && hex_digit(rest[1]) && hex_digit(rest[2]);
}

}  // namespace

std::string log_line(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\') {
      line += reads_as_escape(text.substr(at + 1)) ? "\\\\" : "\\";
    } else if (byte == '\n') {
      line += "\\n";
    } else if (byte == '\r') {
      line += "\\r";
    } else if (byte == '\t') {
      line += "\\t";
    } else if (!printable(byte)) {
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
