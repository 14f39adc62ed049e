#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace linepik {

// The character a byte stands for: itself below 0x80, control bytes
// included.
char32_t cp437_character(unsigned char byte);

// The byte that stands for `code`, from the same table read the other way;
// none for a character code page 437 lacks.
std::optional<unsigned char> cp437_byte(char32_t code);

// The same characters in UTF-8, for consoles that speak it. Bytes below
// 0x80 are ASCII in both and pass unchanged.
std::string cp437_to_utf8(std::string_view text);

// The same characters in UTF-16, for the wide calls of consoles and file
// systems that take it.
std::u16string cp437_to_utf16(std::string_view text);

}  // namespace linepik
