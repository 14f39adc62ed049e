#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/platform.h"

namespace linepik {

// Texts are code page 437. A text that is valid UTF-8 and holds multi-byte
// sequences was almost surely written as UTF-8: each of its characters
// shows as two to four wrong ones.
bool is_multibyte_utf8(std::string_view text);

// A name as one word of the shell, whatever bytes it holds.
std::string shell_word(std::string_view text);

// The encoding of a file saved as UTF-16 ("Unicode"), from its first
// bytes: "UTF-16" when it opens with the mark FF FE or FE FF (which the
// conversion then takes away), "UTF-16LE" or "UTF-16BE" when a NUL stands
// in every other byte; nullopt for a file of one byte a character.
std::optional<std::string_view> utf16_encoding(std::string_view head);

// The same, of the first bytes of an open file; nullopt too for one that
// cannot be read, whose reading then fails on its own.
std::optional<std::string_view> utf16_encoding_of(InputFile& file);

// The warning of such a file, as a run and the checker give it; `conversion` is the
// command that converts the file.
std::string utf16_warning(std::string_view conversion);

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

// The first byte below 0x20 or 0x7F (DEL) in the text, if any: ESC and its
// kin reach the ANSI screen raw and act on the display. The control bytes
// in `allowed`, which the caller reports some other way, are passed over;
// by default none is.
std::optional<unsigned char> first_control_byte(std::string_view text, std::string_view allowed = {});

}  // namespace linepik
