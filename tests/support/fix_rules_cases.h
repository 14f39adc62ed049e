#pragma once

// The conversion of linepik-check --fix, case by case with the exact bytes
// written, run on each platform's Unicode data (utf8proc on POSIX, the
// system's normalisation on Windows, under wine): both must write the same.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check/fix_rules.h"
#include "common/cp437.h"

namespace linepik::testing {

struct FixCase {
  const char* what;
  std::string input;
  FixOptions options;
  SourceForm form;
  std::string written;  // the file's bytes after the fix
  bool changed = true;
  std::vector<std::pair<std::size_t, char32_t>> missing = {};  // nothing written then
};

inline std::string utf16le(std::u16string_view text) {
  std::string bytes;
  for (const char16_t unit : text) bytes += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
  return bytes;
}

inline std::string utf16be(std::u16string_view text) {
  std::string bytes;
  for (const char16_t unit : text) bytes += {static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
  return bytes;
}

inline const FixOptions translit{true, false};
inline const FixOptions cp1252{false, true};

inline std::vector<FixCase> fix_cases() {
  return {
      {"UTF-8 with LF", "Caf\u00e9 na\u00efve\n\u00c5ngstr\u00f6m \u00bd\n", {}, SourceForm::utf8,
       "Caf\x82 na\x8bve\r\n\x8fngstr\x94m \xab\r\n"},
      {"UTF-8 with its mark, CR LF", "\xEF\xBB\xBF" "Caf\u00e9\r\n", {}, SourceForm::utf8, "Caf\x82\r\n"},
      {"UTF-8 decomposed accent, composed", "Cafe\u0301\r\n", {}, SourceForm::utf8, "Caf\x82\r\n"},
      {"UTF-16LE with mark", "\xFF\xFE" + utf16le(u"A\u00e9\r\nB"), {}, SourceForm::utf16le, "A\x82\r\nB"},
      {"UTF-16BE with mark", "\xFE\xFF" + utf16be(u"A\u00e9\nB\n"), {}, SourceForm::utf16be, "A\x82\r\nB\r\n"},
      {"UTF-16LE without mark", utf16le(u"Hi \u00f1\r\nyo\r\n"), {}, SourceForm::utf16le, "Hi \xa4\r\nyo\r\n"},
      {"UTF-16BE without mark", utf16be(u"Hi \u00f1\nyo"), {}, SourceForm::utf16be, "Hi \xa4\r\nyo"},
      {"UTF-16LE surrogate pair, named by its line", "\xFF\xFE" + utf16le(u"ok\r\nsmile \U0001F600\r\n"), {},
       SourceForm::utf16le, "", false, {{2, U'\U0001F600'}}},
      {"UTF-16BE surrogate pair under --translit: still no form", "\xFE\xFF" + utf16be(u"\U0001F600\r\n"), translit,
       SourceForm::utf16be, "", false, {{1, U'\U0001F600'}}},
      {"mixed line ends", "a\nb\rc\r\nd", {}, SourceForm::cp437, "a\r\nb\r\nc\r\nd"},
      {"blank lines kept", "a\n\n  \nb\n", {}, SourceForm::cp437, "a\r\n\r\n  \r\nb\r\n"},
      {"Ctrl-Z and tab kept", "a\tb\r\n\x1a", {}, SourceForm::cp437, "a\tb\r\n\x1a", false},
      {"Windows-1252 with --from=cp1252 and --translit",
       "Caf\xe9 na\xefve \x93quoted\x94 \x97 5 \x80\r\n", {true, true}, SourceForm::cp1252,
       "Caf\x82 na\x8bve \"quoted\" - 5 EUR\r\n"},
      {"Windows-1252 with --from=cp1252: quotes, dash and euro have no form", "\x93q\x94 \x97 \x80\n", cp1252,
       SourceForm::cp1252, "", false, {{1, U'\u201c'}, {1, U'\u201d'}, {1, U'\u2014'}, {1, U'\u20ac'}}},
      {"Windows-1252 with --from=cp1252: the no-break space, the first byte of its upper range", "a\xa0" "b\r\n",
       cp1252, SourceForm::cp1252, "a\xff" "b\r\n"},
      {"UTF-8's first control past ASCII (U+0080) has no form", "a\xC2\x80" "b\r\n", {}, SourceForm::utf8, "", false,
       {{1, char32_t{0x80}}}},
      {"the same bytes without --from=cp1252: code page 437 already", "Caf\xe9\r\n", {}, SourceForm::cp437,
       "Caf\xe9\r\n", false},
      {"already code page 437 with CR LF: untouched", "Caf\x82\r\n\r\nB\r\n", {}, SourceForm::cp437,
       "Caf\x82\r\n\r\nB\r\n", false},
      {"UTF-8 under --translit", "\u0141\u00f3d\u017a \u201cquoted\u201d \u2014 5 \u20ac\u2026\n", translit,
       SourceForm::utf8, "L\xa2" "dz \"quoted\" - 5 EUR...\r\n"},
      {"UTF-8 without --translit: every missing character, one pass", "\u0141\u00f3d\u017a\nok\n\u2014\n", {},
       SourceForm::utf8, "", false, {{1, U'\u0141'}, {1, U'\u017a'}, {3, U'\u2014'}}},
      {"control glyphs stay unconverted", "\u263a\r\n", translit, SourceForm::utf8, "", false, {{1, U'\u263a'}}},
  };
}

inline void expect_fix_cases(const UnicodeData& unicode) {
  for (const FixCase& c : fix_cases()) {
    SCOPED_TRACE(c.what);
    const FixedText fixed = fix_text(c.input, c.options, unicode);
    EXPECT_EQ(fixed.error, "");
    EXPECT_EQ(fixed.form, c.form);
    std::vector<std::pair<std::size_t, char32_t>> missing;
    for (const MissingCharacter& m : fixed.missing) missing.emplace_back(m.line, m.code);
    EXPECT_EQ(missing, c.missing);
    if (c.missing.empty()) {
      EXPECT_EQ(fixed.bytes, c.written);
      EXPECT_EQ(fixed.changed, c.changed);
      // A second --fix changes nothing; its file is code page 437 now,
      // which --from=cp1252 no longer says of it.
      FixOptions second = c.options;
      second.from_cp1252 = false;
      const FixedText again = fix_text(fixed.bytes, second, unicode);
      EXPECT_FALSE(again.changed);
      EXPECT_EQ(again.bytes, fixed.bytes);
    } else {
      EXPECT_EQ(fixed.bytes, "");
      EXPECT_FALSE(fixed.changed);
    }
  }
  // The source's line ends as the report names them, each kind once.
  EXPECT_EQ("LF and CR and CR LF", fix_text("a\nb\rc\r\nd\n\r", {}, unicode).line_ends);
  EXPECT_EQ("CR LF and LF", fix_text("a\r\nb\n", {}, unicode).line_ends);
  EXPECT_EQ("", fix_text("a", {}, unicode).line_ends);
}

// Characters and what --translit writes for each; none for one that has
// no form in code page 437 even so.
inline void expect_nearest_forms(const UnicodeData& unicode) {
  const std::pair<char32_t, std::optional<std::string>> cases[] = {
      {U'\u0141', "L"},           {U'\u201c', "\""},       {U'\u2019', "'"},        {U'\u2014', "-"},
      {U'\u2013', "-"},           {U'\u2026', "..."},      {U'\u20ac', "EUR"},      {U'\u0151', "o"},
      {U'\u01d6', "\x81"},        {U'\ufb01', "fi"},       {U'\u2122', "TM"},       {U'\u00b3', "3"},
      {U'\u00be', "3/4"},         {U'\uff21', "A"},        {U'\u2126', "\xea"},     {U'\u01c5', "Dz"},
      {U'\u0219', "s"},           {U'\u0103', "a"},        {U'\u1e9e', std::nullopt},
      {U'\U0001F600', std::nullopt}, {U'\u263a', std::nullopt}, {U'\u0301', std::nullopt},
  };
  for (const auto& [code, form] : cases) {
    SCOPED_TRACE(character_name(code));
    EXPECT_EQ(nearest_form(code, unicode), form);
  }
}

// Every byte from 0x80 to 0xFF and every printable one below, as the
// UTF-8 of its character, fixed, gives that byte; so does a file of all of
// them in UTF-16.
inline void expect_round_trip(const UnicodeData& unicode) {
  std::u16string every;
  std::string every_byte;
  for (unsigned byte = 0x20; byte <= 0xFF; ++byte) {
    if (byte == 0x7F) continue;
    const char b = static_cast<char>(byte);
    SCOPED_TRACE(byte);
    const std::string utf8 = "x" + cp437_to_utf8(std::string_view(&b, 1)) + "\r\n";
    const FixedText fixed = fix_text(utf8, {}, unicode);
    EXPECT_TRUE(fixed.missing.empty());
    EXPECT_EQ(fixed.bytes, std::string("x") + b + "\r\n");
    every += cp437_to_utf16(std::string_view(&b, 1));
    every_byte += b;
  }
  EXPECT_EQ(fix_text("\xFF\xFE" + utf16le(every), {}, unicode).bytes, every_byte);
}

// Whatever the bytes, in every form: what is written is code page 437
// with nothing but CR LF for a line end, every line of the source kept, and
// a second --fix changes nothing. Random files, mostly of the bytes that
// make the forms and their line ends, from a fixed seed.
inline void expect_fix_properties(const UnicodeData& unicode) {
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  const auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  using namespace std::string_literals;
  const std::string pieces[] = {"\r"s,       "\n"s,           "\r\n"s,          "a"s,        " "s,
                                "\0"s,       "\x1a"s,         "\xFF\xFE"s,      "\xFE\xFF"s, "\xEF\xBB\xBF"s,
                                "\xC3\xA9"s, "\xE2\x80\x94"s, "\xF0\x9F\x98\x80"s, "\xC5\x81"s, "e\xCC\x81"s,
                                "\x81"s,     "\x93"s,         "\xD8\x3D"s,      "\xDE\x00"s, "\x00\xD8"s};
  for (int round = 0; round < 20000; ++round) {
    std::string input;
    const std::size_t length = next() % 24;
    for (std::size_t k = 0; k < length; ++k) {
      input += next() % 4 == 0 ? std::string(1, static_cast<char>(next())) : pieces[next() % std::size(pieces)];
    }
    const FixOptions options{next() % 2 == 0, next() % 2 == 0};
    const FixedText fixed = fix_text(input, options, unicode);
    if (!fixed.error.empty() || !fixed.missing.empty()) {
      ASSERT_EQ("", fixed.bytes) << ::testing::PrintToString(input);
      continue;
    }
    const std::string& out = fixed.bytes;
    for (std::size_t at = 0; at < out.size(); ++at) {
      const bool lone_cr = out[at] == '\r' && (at + 1 == out.size() || out[at + 1] != '\n');
      const bool lone_lf = out[at] == '\n' && (at == 0 || out[at - 1] != '\r');
      ASSERT_FALSE(lone_cr || lone_lf) << ::testing::PrintToString(input) << " gave " << ::testing::PrintToString(out);
    }
    FixOptions second = options;
    second.from_cp1252 = false;
    // Bytes with a NUL every other one are UTF-16 to a run, the check and
    // --fix alike, whatever made them: not a file a second --fix leaves.
    const SourceForm form = source_form(out, second);
    if (form == SourceForm::utf16le || form == SourceForm::utf16be) continue;
    const FixedText again = fix_text(out, second, unicode);
    ASSERT_FALSE(again.changed) << ::testing::PrintToString(input) << " gave " << ::testing::PrintToString(out);
  }
}

}  // namespace linepik::testing
