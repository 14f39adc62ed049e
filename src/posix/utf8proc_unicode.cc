/*
 * Adapts utf8proc to the UnicodeData interface. Composing and decomposing share one path, which
 * encodes UTF-32 to UTF-8, maps it with the chosen options and decodes the result; they differ
 * only in those options. The mark test needs no conversion and asks for the character's category
 * directly.
 */
#include "posix/utf8proc_unicode.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <string>

namespace linepik {
namespace {

// The text through utf8proc_map with `options`, which works on UTF-8.
std::u32string mapped(std::u32string_view text, utf8proc_option_t options) {
  std::string utf8;
  for (const char32_t code : text) {
    // Four bytes are the most one code point takes in UTF-8.
    utf8proc_uint8_t bytes[4];
    const auto count = utf8proc_encode_char(static_cast<utf8proc_int32_t>(code), bytes);
    utf8.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count));
  }
  utf8proc_uint8_t* result = nullptr;
  const utf8proc_ssize_t size = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                                             static_cast<utf8proc_ssize_t>(utf8.size()), &result, options);
  // The library allocates the result with malloc and leaves the freeing to its caller. Owned
  // before the size is checked, it is released on the throw and on each return; free accepts null.
  const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(result, &std::free);
  if (size == UTF8PROC_ERROR_NOMEM) throw std::bad_alloc();
  // The text is valid: a failure else leaves it as it was.
  if (size < 0) return std::u32string(text);
  std::u32string out;
  for (utf8proc_ssize_t at = 0; at < size;) {
    utf8proc_int32_t code = 0;
    const utf8proc_ssize_t length = utf8proc_iterate(result + at, size - at, &code);
    // A length of zero or less would stall the loop or move it backwards.
    if (length <= 0) break;
    out.push_back(static_cast<char32_t>(code));
    at += length;
  }
  return out;
}

}  // namespace

std::u32string Utf8procUnicode::composed(std::u32string_view text) const {
  // U+0065 U+0301 becomes U+00E9.
  return mapped(text, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
}

std::u32string Utf8procUnicode::decomposed(char32_t code) const {
  // COMPAT also splits compatibility characters: the ligature U+FB01 becomes "f" and "i".
  return mapped(std::u32string_view(&code, 1),
                static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT));
}

bool Utf8procUnicode::is_mark(char32_t code) const {
  const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(code));
  return category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_MC || category == UTF8PROC_CATEGORY_ME;
}

}  // namespace linepik
