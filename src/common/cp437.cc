/*
 * Converts code page 437 text to UTF-8 and UTF-16, and single characters back to bytes, all from
 * one table of the upper 128 bytes. Both string conversions go byte by byte through
 * cp437_character, while cp437_byte searches a copy of the table sorted by character. Nothing is
 * changed after that copy is built on first use, so calls need no set order.
 */
#include "common/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace linepik {
namespace {

// The upper half of code page 437: accented letters, box drawing, Greek
// and mathematical signs.
constexpr std::array<char16_t, 128> upper_half{
    u'Ç', u'ü', u'é', u'â', u'ä', u'à', u'å', u'ç', u'ê', u'ë', u'è', u'ï', u'î', u'ì', u'Ä', u'Å',
    u'É', u'æ', u'Æ', u'ô', u'ö', u'ò', u'û', u'ù', u'ÿ', u'Ö', u'Ü', u'¢', u'£', u'¥', u'₧', u'ƒ',
    u'á', u'í', u'ó', u'ú', u'ñ', u'Ñ', u'ª', u'º', u'¿', u'⌐', u'¬', u'½', u'¼', u'¡', u'«', u'»',
    u'░', u'▒', u'▓', u'│', u'┤', u'╡', u'╢', u'╖', u'╕', u'╣', u'║', u'╗', u'╝', u'╜', u'╛', u'┐',
    u'└', u'┴', u'┬', u'├', u'─', u'┼', u'╞', u'╟', u'╚', u'╔', u'╩', u'╦', u'╠', u'═', u'╬', u'╧',
    u'╨', u'╤', u'╥', u'╙', u'╘', u'╒', u'╓', u'╫', u'╪', u'┘', u'┌', u'█', u'▄', u'▌', u'▐', u'▀',
    u'α', u'ß', u'Γ', u'π', u'Σ', u'σ', u'µ', u'τ', u'Φ', u'Θ', u'Ω', u'δ', u'∞', u'φ', u'ε', u'∩',
    u'≡', u'±', u'≥', u'≤', u'⌠', u'⌡', u'÷', u'≈', u'°', u'∙', u'·', u'√', u'ⁿ', u'²', u'■', u'\u00a0',
};

// Expects a code of 0x80 or more: a smaller one would come out as an overlong two-byte form. For
// é, 0xE9, the lead byte is 0xC0 | 3 = 0xC3 and the last 0x80 | 0x29 = 0xA9.
void append_utf8(std::string& out, char16_t code) {
  if (code < 0x800) {
    out.push_back(static_cast<char>(0xc0 | (code >> 6)));
  } else {
    out.push_back(static_cast<char>(0xe0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
  }
  out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
}

}  // namespace

char32_t cp437_character(unsigned char byte) { return byte < 0x80 ? byte : upper_half[byte - 0x80]; }

std::optional<unsigned char> cp437_byte(char32_t code) {
  if (code < 0x80) return static_cast<unsigned char>(code);
  // The upper half by character, made once from the same table.
  static const auto by_character = [] {
    std::array<std::pair<char32_t, unsigned char>, upper_half.size()> pairs{};
    for (std::size_t k = 0; k < upper_half.size(); ++k) pairs[k] = {upper_half[k], static_cast<unsigned char>(0x80 + k)};
    // The binary search below relies on this order by character.
    std::sort(pairs.begin(), pairs.end());
    return pairs;
  }();
  // Paired with 0, below every stored byte, the key sorts just before its character's entry, so
  // lower_bound lands on that entry if there is one.
  const auto found = std::lower_bound(by_character.begin(), by_character.end(), std::pair<char32_t, unsigned char>{code, 0});
  if (found == by_character.end() || found->first != code) return std::nullopt;
  return found->second;
}

std::u16string cp437_to_utf16(std::string_view text) {
  std::u16string wide;
  wide.reserve(text.size() + 1);
  for (const char byte : text) wide += static_cast<char16_t>(cp437_character(static_cast<unsigned char>(byte)));
  return wide;
}

std::string cp437_to_utf8(std::string_view text) {
  std::string out;
  // No table character needs more than three UTF-8 bytes, so the string never grows past this.
  out.reserve(text.size() * 3);
  for (const char byte : text) {
    const char16_t code = static_cast<char16_t>(cp437_character(static_cast<unsigned char>(byte)));
    if (code < 0x80) {
      out.push_back(byte);
    } else {
      append_utf8(out, code);
    }
  }
  return out;
}

}  // namespace linepik
