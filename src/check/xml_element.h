#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace linepik {

// An element of an XML document, as the schedule check reads a Windows
// task: its local name (no namespace prefix), its text, its line, its
// child elements in order.
struct XmlElement {
  std::string name;
  std::string text;
  std::size_t line = 0;
  std::vector<XmlElement> children;

  // The first child of that name; none where there is none.
  const XmlElement* child(std::string_view wanted) const;
  // The text of the child at that path of names ("Repetition/Interval");
  // empty where there is none.
  std::string text_at(std::string_view path) const;
};

// A document read by the platform's XML parser (pugixml on POSIX, XmlLite
// on Windows) from its bytes (UTF-8, or UTF-16 with its mark); none, with
// the parser's reason, where it is not well-formed.
using XmlReader = std::function<std::optional<XmlElement>(std::string_view bytes, std::string& error)>;

// A document's bytes as UTF-8: UTF-16 of either order with its mark (as
// Windows writes a task) converted, a UTF-8 mark dropped; none where the
// UTF-16 is broken.
std::optional<std::string> xml_as_utf8(std::string_view bytes);

}  // namespace linepik
