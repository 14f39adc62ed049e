#pragma once

#include <string>
#include <string_view>

namespace linepik {

// The same characters in UTF-8, for consoles that speak it. Bytes below
// 0x80 are ASCII in both and pass unchanged.
std::string cp437_to_utf8(std::string_view text);

// The same characters in UTF-16, for the wide calls of consoles and file
// systems that take it.
std::u16string cp437_to_utf16(std::string_view text);

}  // namespace linepik
