/*
 * Answers the character questions of WindowsUnicode through the system's NormalizeString and
 * GetStringTypeW. Those work in UTF-16 and the callers in UTF-32, so text passes through utf16 on
 * the way in, and a normalized result through utf32 on the way out. Composing and decomposing
 * share one path and differ only in the form asked for. No state is kept between calls.
 */
#include "windows/windows_unicode.h"

#include <windows.h>

#include <string>

namespace linepik {
namespace {

std::wstring utf16(std::u32string_view text) {
  std::wstring wide;
  for (const char32_t code : text) {
    if (code >= 0x10000) {
      // U+1F600 less 0x10000 is 0xF600: its upper bits, 0x3D, give 0xD83D and its low ten, 0x200,
      // give 0xDE00.
      wide.push_back(static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10)));
      wide.push_back(static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      wide.push_back(static_cast<wchar_t>(code));
    }
  }
  return wide;
}

std::u32string utf32(std::wstring_view wide) {
  std::u32string text;
  for (std::size_t at = 0; at < wide.size(); ++at) {
    const char32_t unit = static_cast<char16_t>(wide[at]);
    // Only a high unit followed by a low one is joined; a surrogate without its partner passes
    // through as it is.
    if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < wide.size()) {
      const char32_t low = static_cast<char16_t>(wide[at + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        text.push_back(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++at;
        continue;
      }
    }
    text.push_back(unit);
  }
  return text;
}

// The text in `form`; as it was where the system cannot say (the size it
// first gives is an estimate, so the call is repeated with what it asks).
std::u32string normalized(NORM_FORM form, std::u32string_view text) {
  const std::wstring wide = utf16(text);
  if (wide.empty()) return {};
  std::wstring out(static_cast<std::size_t>(wide.size()) * 4 + 16, L'\0');
  for (int attempt = 0; attempt < 4; ++attempt) {
    const int size = ::NormalizeString(form, wide.data(), static_cast<int>(wide.size()), out.data(),
                                       static_cast<int>(out.size()));
    if (size > 0) {
      out.resize(static_cast<std::size_t>(size));
      return utf32(out);
    }
    // Any other error, such as a lone surrogate in the text, would come again on a repeat, so the
    // text goes back unchanged.
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
    // A negative size is the estimate negated. Adding it to the present length makes the buffer
    // grow every time: 20 units and -24 give 44.
    out.resize(static_cast<std::size_t>(-size) + out.size());
  }
  return std::u32string(text);
}

}  // namespace

std::u32string WindowsUnicode::composed(std::u32string_view text) const { return normalized(NormalizationC, text); }

std::u32string WindowsUnicode::decomposed(char32_t code) const {
  return normalized(NormalizationKD, std::u32string_view(&code, 1));
}

bool WindowsUnicode::is_mark(char32_t code) const {
  const std::wstring wide = utf16(std::u32string_view(&code, 1));
  // One entry for each UTF-16 unit: a code above U+FFFF fills two.
  WORD types[2] = {0, 0};
  if (!::GetStringTypeW(CT_CTYPE3, wide.data(), static_cast<int>(wide.size()), types)) return false;
  return (types[0] & C3_NONSPACING) != 0;
}

}  // namespace linepik
