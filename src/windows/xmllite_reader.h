#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "check/xml_element.h"

namespace linepik {

// An XmlReader by Windows' XmlLite.
std::optional<XmlElement> read_xml_xmllite(std::string_view bytes, std::string& error);

}  // namespace linepik
