#pragma once

#include <optional>
#include <string_view>

namespace linepik {

// Texts are code page 437. A text that is valid UTF-8 and holds multi-byte
// sequences was almost surely written as UTF-8: each of its characters
// shows as two to four wrong ones.
bool is_multibyte_utf8(std::string_view text);

// What turns such a file into code page 437.
inline constexpr std::string_view utf8_to_cp437_hint = "iconv -f UTF-8 -t CP437//TRANSLIT";

// What gives a file's lines CR LF ends.
inline constexpr std::string_view lf_to_crlf_hint = "unix2dos";

// The first byte below 0x20 or 0x7F (DEL) in the text, if any: ESC and its
// kin reach the ANSI screen raw and act on the display. The control bytes
// in `allowed`, which the caller reports some other way, are passed over;
// by default none is.
std::optional<unsigned char> first_control_byte(std::string_view text, std::string_view allowed = {});

}  // namespace linepik
