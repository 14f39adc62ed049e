#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace linepik {

// Texts are code page 437. A text that is valid UTF-8 and holds multi-byte
// sequences was almost surely written as UTF-8: each of its characters
// shows as two to four wrong ones.
bool is_multibyte_utf8(std::string_view text);

// What turns such a file into code page 437.
inline constexpr std::string_view utf8_to_cp437_hint = "iconv -f UTF-8 -t CP437//TRANSLIT";

// The bytes that a UTF-8 editor may put at the start of a file: they are
// then the start of its first text, and show on the screens.
inline constexpr std::string_view utf8_byte_order_mark = "\xEF\xBB\xBF";
bool starts_with_byte_order_mark(std::string_view text);
// The text without the mark at its start, if it has one.
std::string_view without_byte_order_mark(std::string_view text);

// The warnings of a text, `what` naming it ("line 4"), as a run and the
// checker give them; `conversion` is the command that converts the file.
std::string utf8_warning(const std::string& what, std::string_view conversion);
std::string byte_order_mark_warning(const std::string& what);

// The warning of a text, `what` naming it, that holds a CR or an LF, as a
// run and the checker give it; none for a text without one. The screen is
// written as it is: the byte breaks the text's line on the display and
// moves every line below it down.
std::optional<std::string> line_break_warning(const std::string& what, std::string_view text);

// What gives a file's lines CR LF ends.
inline constexpr std::string_view lf_to_crlf_hint = "unix2dos";

// The first byte below 0x20 or 0x7F (DEL) in the text, if any: ESC and its
// kin reach the ANSI screen raw and act on the display. The control bytes
// in `allowed`, which the caller reports some other way, are passed over;
// by default none is.
std::optional<unsigned char> first_control_byte(std::string_view text, std::string_view allowed = {});

}  // namespace linepik
