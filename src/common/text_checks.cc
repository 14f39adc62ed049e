/*
 * Tells by their bytes the texts that are not plain code page 437, and words the warnings about
 * them. Detection and wording are mostly separate: a caller tests first, then gives a builder the
 * text's name, the conversion command or both; line_break_warning does the two steps itself.
 * Nothing is kept between calls, and only utf16_encoding_of reads a file.
 */
#include "common/text_checks.h"

namespace linepik {

bool is_multibyte_utf8(std::string_view text) {
  bool multibyte = false;
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    unsigned least = 0;  // the smallest code point of that length: shorter forms are invalid
    if (lead < 0x80) {
      ++at;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      least = 0x10000;
    } else {
      return false;
    }
    if (at + length > text.size()) return false;
    // Keeps the payload bits of the lead byte: for C3 A9 the mask is 0x1F, which leaves 3, and the
    // next byte makes 3 << 6 | 0x29 = 0xE9.
    unsigned code = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[at + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    // C0 AF decodes to 0x2F, below the 0x80 that two bytes must reach, so the whole text is
    // refused.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    multibyte = true;
    at += length;
  }
  return multibyte;
}

std::string shell_word(std::string_view text) {
  std::string word = "'";
  // Nothing can be escaped inside single quotes, so each quote closes the word, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

std::optional<std::string_view> utf16_encoding(std::string_view head) {
  if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) return "UTF-16";
  // Two characters at least, every one of them with a NUL on the same side.
  const std::size_t pairs = head.size() / 2;
  if (pairs < 2) return std::nullopt;
  bool nul_second = true;
  bool nul_first = true;
  for (std::size_t k = 0; k < pairs; ++k) {
    const char first = head[2 * k];
    const char second = head[2 * k + 1];
    // One pair that breaks the pattern settles it for good: AC 20 holds no NUL and clears both
    // flags. An odd last byte is not looked at.
    nul_second = nul_second && first != '\0' && second == '\0';
    nul_first = nul_first && first == '\0' && second != '\0';
  }
  if (nul_second) return "UTF-16LE";
  if (nul_first) return "UTF-16BE";
  return std::nullopt;
}

std::optional<std::string_view> utf16_encoding_of(InputFile& file) {
  std::string error;
  char head[512];
  std::size_t size = 0;
  // A read may give fewer bytes than asked for, so reading goes on until the buffer is full or the
  // file ends. After a read error, the bytes already there are still judged.
  while (size < sizeof head) {
    const auto count = file.read_at(size, head + size, sizeof head - size, error);
    if (!count || *count == 0) break;
    size += *count;
  }
  // The result views a string literal, not the local buffer, so it stays valid after the return.
  return utf16_encoding(std::string_view(head, size));
}

std::string utf16_warning(std::string_view conversion) {
  return "the file is saved as UTF-16 (\"Unicode\"), two bytes a character, not code page 437: a run drops its "
         "NULs and reads the rest as code page 437, the mark at its start too; convert it with " +
         std::string(conversion);
}

bool starts_with_byte_order_mark(std::string_view text) { return text.starts_with(utf8_byte_order_mark); }

std::string_view without_byte_order_mark(std::string_view text) {
  return text.substr(starts_with_byte_order_mark(text) ? utf8_byte_order_mark.size() : 0);
}

std::string utf8_warning(const std::string& what, std::string_view conversion) {
  return what + " is UTF-8, not code page 437: convert the file with " + std::string(conversion);
}

std::string byte_order_mark_warning(const std::string& what) {
  return what + " begins with a UTF-8 byte-order mark: save the file without one";
}

std::optional<std::string> line_break_warning(const std::string& what, std::string_view text) {
  const std::size_t at = text.find_first_of("\r\n");
  if (at == std::string_view::npos) return std::nullopt;
  // Only the first break is named: a CR LF pair is reported as a CR.
  return what + " holds " + (text[at] == '\r' ? "a CR" : "an LF") +
         ", which breaks it over two lines of the screen and moves the lines below down: keep it on one line";
}

std::optional<unsigned char> first_control_byte(std::string_view text, std::string_view allowed) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 || byte == 0x7F) && allowed.find(c) == std::string_view::npos) return byte;
  }
  return std::nullopt;
}

}  // namespace linepik
