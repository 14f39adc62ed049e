/*
 * Looks up elements in an XML tree by name or by path, and turns a document's bytes into UTF-8. A
 * UTF-16 mark selects the conversion; other bytes pass through unchecked, save that a UTF-8 mark
 * is dropped.
 */
#include "check/xml_element.h"

namespace linepik {

const XmlElement* XmlElement::child(std::string_view wanted) const {
  for (const XmlElement& c : children) {
    if (c.name == wanted) return &c;
  }
  return nullptr;
}

std::string XmlElement::text_at(std::string_view path) const {
  const XmlElement* at = this;
  // Takes one name a round; the last puts `from` past the path's size, which ends the loop. For
  // "Repetition/Interval", of size 19, it goes 0, 11, 20. A missing child ends it early.
  for (std::size_t from = 0; at && from <= path.size();) {
    const std::size_t slash = std::min(path.find('/', from), path.size());
    at = at->child(path.substr(from, slash - from));
    from = slash + 1;
  }
  return at ? at->text : std::string();
}

std::optional<std::string> xml_as_utf8(std::string_view bytes) {
  if (bytes.starts_with("\xef\xbb\xbf")) return std::string(bytes.substr(3));
  const bool little = bytes.starts_with("\xff\xfe");
  if (!little && !bytes.starts_with("\xfe\xff")) return std::string(bytes);
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::string utf8;
  const auto unit = [&](std::size_t at) {
    const auto a = static_cast<unsigned char>(bytes[at]);
    const auto b = static_cast<unsigned char>(bytes[at + 1]);
    return little ? static_cast<unsigned>(a | (b << 8)) : static_cast<unsigned>((a << 8) | b);
  };
  for (std::size_t at = 2; at < bytes.size(); at += 2) {
    unsigned code = unit(at);
    // A low surrogate is valid only after a high one, which consumes it below.
    if (code >= 0xdc00 && code <= 0xdfff) return std::nullopt;
    if (code >= 0xd800 && code <= 0xdbff) {
      if (at + 2 >= bytes.size()) return std::nullopt;
      const unsigned low = unit(at + 2);
      if (low < 0xdc00 || low > 0xdfff) return std::nullopt;
      // In hex, D83D and DE00 give 10000 + F400 + 200 = 1F600. The extra step past the low half
      // keeps the loop from meeting it again and refusing it.
      code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
      at += 2;
    }
    if (code < 0x80) {
      utf8 += static_cast<char>(code);
    } else if (code < 0x800) {
      utf8 += {static_cast<char>(0xc0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3f))};
    } else if (code < 0x10000) {
      utf8 += {static_cast<char>(0xe0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3f)),
               static_cast<char>(0x80 | (code & 0x3f))};
    } else {
      utf8 += {static_cast<char>(0xf0 | (code >> 18)), static_cast<char>(0x80 | ((code >> 12) & 0x3f)),
               static_cast<char>(0x80 | ((code >> 6) & 0x3f)), static_cast<char>(0x80 | (code & 0x3f))};
    }
  }
  return utf8;
}

}  // namespace linepik
