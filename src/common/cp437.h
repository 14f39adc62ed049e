#pragma once

#include <string>
#include <string_view>

namespace linepik {

// The same characters in UTF-8, for consoles that speak it. Bytes below
// 0x80 are ASCII in both and pass unchanged.
std::string cp437_to_utf8(std::string_view text);

// The character a code page 437 byte stands for.
char16_t cp437_to_unicode(unsigned char byte);

}  // namespace linepik
