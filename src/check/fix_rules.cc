#include "check/fix_rules.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "common/cp437.h"
#include "common/text_checks.h"

namespace linepik {
namespace {

// Windows-1252's 0x80 to 0x9F, where it differs from Latin-1 (whose
// 0xA0 to 0xFF it keeps); 0 for the five bytes it leaves undefined.
constexpr std::array<char16_t, 32> cp1252_high_controls{
    u'€', 0,     u'‚', u'ƒ', u'„', u'…', u'†', u'‡', u'ˆ', u'‰', u'Š', u'‹', u'Œ', 0,     u'Ž', 0,
    0,    u'‘', u'’', u'“', u'”', u'•', u'–', u'—', u'˜', u'™', u'š', u'›', u'œ', 0,     u'ž', u'Ÿ',
};

// The nearest forms Unicode's decompositions do not give: punctuation
// that has none, letters whose stroke is no accent, and the signs whose
// decomposition is a space and an accent.
struct OwnForm {
  char32_t code;
  std::u32string_view form;
};
constexpr OwnForm own_forms[] = {
    {U'\u00A6', U"|"},  {U'\u00A8', U"\""}, {U'\u00A9', U"(C)"}, {U'\u00AE', U"(R)"}, {U'\u00AF', U"-"},
    {U'\u00B4', U"'"},  {U'\u00B8', U","},  {U'\u00D0', U"D"},   {U'\u00D7', U"x"},   {U'\u00D8', U"O"},
    {U'\u00DE', U"TH"}, {U'\u00F0', U"d"},  {U'\u00F8', U"o"},   {U'\u00FE', U"th"},  {U'\u0110', U"D"},
    {U'\u0111', U"d"},  {U'\u0131', U"i"},  {U'\u0141', U"L"},   {U'\u0142', U"l"},   {U'\u0152', U"OE"},
    {U'\u0153', U"oe"}, {U'\u02C6', U"^"},  {U'\u02DC', U"~"},   {U'\u2010', U"-"},   {U'\u2012', U"-"},
    {U'\u2013', U"-"},  {U'\u2014', U"-"},  {U'\u2015', U"-"},   {U'\u2018', U"'"},   {U'\u2019', U"'"},
    {U'\u201A', U"'"},  {U'\u201B', U"'"},  {U'\u201C', U"\""},  {U'\u201D', U"\""},  {U'\u201E', U"\""},
    {U'\u201F', U"\""}, {U'\u2022', U"\u2219"}, {U'\u2032', U"'"}, {U'\u2039', U"<"}, {U'\u203A', U">"},
    {U'\u2044', U"/"},  {U'\u20AC', U"EUR"}, {U'\u2212', U"-"},
};

std::optional<std::u32string_view> own_form(char32_t code) {
  for (const OwnForm& entry : own_forms) {
    if (entry.code == code) return entry.form;
  }
  return std::nullopt;
}

void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// The bytes of `text` in code page 437, or none if any character lacks one.
std::optional<std::string> cp437_bytes(std::u32string_view text) {
  std::string bytes;
  for (const char32_t code : text) {
    const auto byte = cp437_byte(code);
    if (!byte) return std::nullopt;
    bytes.push_back(static_cast<char>(*byte));
  }
  return bytes;
}

// One line of the source: its characters, its bytes with its line end,
// and that line end.
struct SourceLine {
  std::u32string text;
  std::string_view bytes;
  std::string_view end;
};

// Reads the characters of one form, one at a time.
class Decoder {
 public:
  Decoder(std::string_view bytes, SourceForm form) : bytes_(bytes), form_(form) {
    if (form == SourceForm::utf16le || form == SourceForm::utf16be) {
      if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) at_ = 2;
    } else if (form == SourceForm::utf8) {
      at_ = starts_with_byte_order_mark(bytes) ? utf8_byte_order_mark.size() : 0;
    }
  }
  bool done() const { return at_ >= bytes_.size(); }
  std::size_t at() const { return at_; }
  void rewind(std::size_t at) { at_ = at; }
  // The next character; none, with `error`, where the bytes hold none.
  std::optional<char32_t> next(std::string& error) {
    switch (form_) {
      case SourceForm::cp437:
        return cp437_character(byte(at_++));
      case SourceForm::cp1252: {
        const unsigned char b = byte(at_++);
        if (b < 0x80 || b >= 0xA0) return b;
        if (const char16_t code = cp1252_high_controls[b - 0x80]) return code;
        error = "the byte " + hex(b) + " is no character of Windows-1252";
        return std::nullopt;
      }
      case SourceForm::utf8:
        return next_utf8();
      case SourceForm::utf16le:
      case SourceForm::utf16be:
        return next_utf16(error);
    }
    return std::nullopt;
  }

 private:
  unsigned char byte(std::size_t at) const { return static_cast<unsigned char>(bytes_[at]); }
  static std::string hex(unsigned value) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    do {
      text.insert(text.begin(), digits[value & 0xF]);
      value >>= 4;
    } while (value != 0);
    return "0x" + std::string(text.size() % 2, '0') + text;
  }
  // Valid UTF-8, as is_multibyte_utf8 found the whole file.
  char32_t next_utf8() {
    const unsigned char lead = byte(at_++);
    if (lead < 0x80) return lead;
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    char32_t code = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length && at_ < bytes_.size(); ++k) code = code << 6 | (byte(at_++) & 0x3F);
    return code;
  }
  std::optional<char32_t> unit(std::string& error) {
    if (at_ + 2 > bytes_.size()) {
      error = "the file ends in half a UTF-16 character, one byte";
      at_ = bytes_.size();
      return std::nullopt;
    }
    const char32_t first = byte(at_);
    const char32_t second = byte(at_ + 1);
    at_ += 2;
    return form_ == SourceForm::utf16le ? (second << 8 | first) : (first << 8 | second);
  }
  std::optional<char32_t> next_utf16(std::string& error) {
    const auto high = unit(error);
    if (!high) return std::nullopt;
    if (*high < 0xD800 || *high > 0xDFFF) return high;
    const std::size_t pair_at = at_;
    if (*high <= 0xDBFF) {
      const auto low = unit(error);
      if (low && *low >= 0xDC00 && *low <= 0xDFFF) return 0x10000 + ((*high - 0xD800) << 10) + (*low - 0xDC00);
      at_ = pair_at;
    }
    error = "the UTF-16 surrogate " + hex(*high) + " stands without its other half";
    return std::nullopt;
  }

  std::string_view bytes_;
  SourceForm form_;
  std::size_t at_ = 0;
};

}  // namespace

std::string_view source_form_name(SourceForm form) {
  switch (form) {
    case SourceForm::cp437:
      return "code page 437";
    case SourceForm::utf8:
      return "UTF-8";
    case SourceForm::utf16le:
      return "UTF-16LE";
    case SourceForm::utf16be:
      return "UTF-16BE";
    case SourceForm::cp1252:
      return "Windows-1252";
  }
  return "";
}

SourceForm source_form(std::string_view bytes, const FixOptions& options) {
  if (const auto utf16 = utf16_encoding(bytes.substr(0, 512))) {
    if (*utf16 == "UTF-16BE" || bytes.starts_with("\xFE\xFF")) return SourceForm::utf16be;
    return SourceForm::utf16le;
  }
  if (is_multibyte_utf8(bytes)) return SourceForm::utf8;
  return options.from_cp1252 ? SourceForm::cp1252 : SourceForm::cp437;
}

std::optional<std::string> nearest_form(char32_t code, const UnicodeData& unicode) {
  // The table's own forms first: a letter with a stroke has none else.
  const auto encodable = [](std::u32string_view text) -> std::optional<std::string> {
    std::string bytes;
    for (const char32_t c : text) {
      if (c < 0x20 || c == 0x7F) return std::nullopt;
      if (const auto byte = cp437_byte(c)) {
        bytes.push_back(static_cast<char>(*byte));
      } else if (const auto own = own_form(c); own && cp437_bytes(*own)) {
        bytes += *cp437_bytes(*own);
      } else {
        return std::nullopt;
      }
    }
    if (bytes.empty()) return std::nullopt;
    return bytes;
  };
  if (const auto own = own_form(code)) return encodable(*own);
  // Its compatibility form, accents taken away one at a time from the
  // last, each time composed again: U+01D6 (u, diaeresis, macron) gives
  // the ü that code page 437 has, not a bare u.
  std::u32string parts = unicode.decomposed(code);
  if (parts.size() == 1 && parts[0] == code) return std::nullopt;
  while (!parts.empty()) {
    if (auto bytes = encodable(unicode.composed(parts))) return bytes;
    std::size_t mark = parts.size();
    while (mark > 0 && !unicode.is_mark(parts[mark - 1])) --mark;
    if (mark == 0) return std::nullopt;
    parts.erase(mark - 1, 1);
  }
  return std::nullopt;
}

std::string character_name(char32_t code) {
  char number[16];
  std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(code));
  // Controls, spaces of no width and the marks that turn the direction of
  // what follows show nothing, or act on the display: the number alone.
  const bool invisible = code < 0x20 || (code >= 0x7F && code < 0xA0) || (code >= 0x200B && code <= 0x200F) ||
                         (code >= 0x2028 && code <= 0x202E) || (code >= 0x2060 && code <= 0x206F) ||
                         code == 0xFEFF || (code >= 0xFFF0 && code <= 0xFFFF) || (code >= 0xE0000);
  if (invisible) return number;
  std::string name = "'";
  append_utf8(name, code);
  return name + "' (" + number + ")";
}

FixedText fix_text(std::string_view bytes, const FixOptions& options, const UnicodeData& unicode) {
  FixedText fixed;
  fixed.form = source_form(bytes, options);
  Decoder decoder(bytes, fixed.form);
  // Each line converted as soon as it is read: the source is held once.
  std::size_t number = 0;
  std::vector<std::string_view> ends;  // each kind of line end once, in the order met
  const auto convert = [&](const SourceLine& source) {
    ++number;
    if (!source.end.empty() && std::find(ends.begin(), ends.end(), source.end) == ends.end()) {
      ends.push_back(source.end);
    }
    std::u32string composed;
    const bool any_high = std::any_of(source.text.begin(), source.text.end(), [](char32_t c) { return c >= 0x80; });
    if (fixed.form != SourceForm::cp437 && any_high) composed = unicode.composed(source.text);
    std::string out;
    for (const char32_t code : any_high && fixed.form != SourceForm::cp437 ? composed : source.text) {
      if (const auto byte = cp437_byte(code)) {
        out.push_back(static_cast<char>(*byte));
        continue;
      }
      std::optional<std::string> nearest = nearest_form(code, unicode);
      if (options.translit && nearest) {
        out += *nearest;
        fixed.replaced.push_back({number, code, *nearest});
      } else {
        fixed.missing.push_back({number, code, options.translit ? std::string() : nearest.value_or("")});
      }
    }
    const std::string_view end_after = source.end.empty() ? "" : "CR LF";
    const std::size_t start = fixed.bytes.size();
    fixed.bytes += out;
    if (!end_after.empty()) fixed.bytes += "\r\n";
    const bool line_changed = std::string_view(fixed.bytes).substr(start) != source.bytes;
    if (line_changed && options.list_changes) {
      fixed.changes.push_back({number, source.text, std::move(out), source.end, end_after});
    }
  };
  // The source cut into lines at each CR LF, CR and LF.
  std::size_t line_start = decoder.at();
  SourceLine line;
  const auto end_line = [&](std::string_view end) {
    line.bytes = bytes.substr(line_start, decoder.at() - line_start);
    line.end = end;
    convert(line);
    line.text.clear();
    line_start = decoder.at();
  };
  while (!decoder.done()) {
    const auto code = decoder.next(fixed.error);
    if (!code) {
      fixed.error_line = number + 1;
      fixed.bytes.clear();
      return fixed;
    }
    if (*code == U'\r') {
      const std::size_t after_cr = decoder.at();
      std::string ignored;
      if (!decoder.done() && decoder.next(ignored) == U'\n') {
        end_line("CR LF");
        continue;
      }
      decoder.rewind(after_cr);  // not an LF: read again from there
      end_line("CR");
    } else if (*code == U'\n') {
      end_line("LF");
    } else {
      line.text.push_back(*code);
    }
  }
  if (!line.text.empty() || decoder.at() > line_start) end_line("");
  for (const std::string_view end : ends) fixed.line_ends += (fixed.line_ends.empty() ? "" : " and ") + std::string(end);
  if (!fixed.missing.empty()) fixed.bytes.clear();
  // A mark at the start that no line holds (UTF-8's, UTF-16's) is a change too.
  fixed.changed = fixed.missing.empty() && fixed.bytes != bytes;
  return fixed;
}

}  // namespace linepik
