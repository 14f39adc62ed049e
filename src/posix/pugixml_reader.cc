// The task XML read by pugixml (Debian's libpugixml-dev, its archive
// linked in).
#include "posix/pugixml_reader.h"

#include <pugixml.hpp>

#include <algorithm>

namespace linepik {
namespace {

// Turns bytes into a tree of XmlElement: they are converted to UTF-8, parsed by pugixml, then
// copied recursively from the root element down. Parsing and line counting share the one converted
// text, so a parser offset indexes it directly. Names lose everything up to their first colon:
// "a:b" becomes "b".
std::string local_name(const char* name) {
  const std::string_view whole(name);
  const std::size_t colon = whole.find(':');
  return std::string(colon == std::string_view::npos ? whole : whole.substr(colon + 1));
}

XmlElement element_of(const pugi::xml_node& node, std::string_view utf8) {
  XmlElement element;
  element.name = local_name(node.name());
  const auto offset = static_cast<std::size_t>(std::max<std::ptrdiff_t>(node.offset_debug(), 0));
  element.line = 1 + static_cast<std::size_t>(std::count(utf8.begin(), utf8.begin() + static_cast<std::ptrdiff_t>(std::min(offset, utf8.size())), '\n'));
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() == pugi::node_element) {
      // Text on both sides of a child is joined in `text`; its position among the children is
      // lost.
      element.children.push_back(element_of(child, utf8));
    } else if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      element.text += child.value();
    }
  }
  return element;
}

}  // namespace

std::optional<XmlElement> read_xml_pugixml(std::string_view bytes, std::string& error) {
  // Read as UTF-8, converted here, so that the parser's offsets, and the
  // lines counted from them, are the converted text's.
  const std::optional<std::string> converted = xml_as_utf8(bytes);
  if (!converted) {
    error = "its UTF-16 is broken";
    return std::nullopt;
  }
  const std::string_view utf8 = *converted;
  pugi::xml_document document;
  // load_buffer parses a copy, so `utf8` stays intact for counting lines.
  const pugi::xml_parse_result parsed =
      document.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) {
    const auto at = static_cast<std::size_t>(std::max<std::ptrdiff_t>(parsed.offset, 0));
    error = std::string(parsed.description()) + " (line " +
            std::to_string(1 + std::count(utf8.begin(), utf8.begin() + static_cast<std::ptrdiff_t>(std::min(at, utf8.size())), '\n')) + ")";
    return std::nullopt;
  }
  const pugi::xml_node root = document.document_element();
  if (!root) {
    error = "no element";
    return std::nullopt;
  }
  return element_of(root, utf8);
}

}  // namespace linepik
