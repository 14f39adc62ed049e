#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "check/xml_element.h"

namespace linepik {

// An XmlReader by pugixml.
std::optional<XmlElement> read_xml_pugixml(std::string_view bytes, std::string& error);

}  // namespace linepik
