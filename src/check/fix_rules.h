#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/unicode_data.h"

namespace linepik {

// How the bytes of a file are read before they are converted.
enum class SourceForm { cp437, utf8, utf16le, utf16be, cp1252 };

// The form's name as the report gives it ("UTF-16LE").
std::string_view source_form_name(SourceForm form);

struct FixOptions {
  bool translit = false;     // each character code page 437 lacks as its nearest form
  bool from_cp1252 = false;  // a file of one byte a character is Windows-1252, not code page 437
  bool list_changes = false; // each line that changes kept in FixedText::changes (--dry-run)
};

// A character code page 437 lacks, on its line (from 1).
struct MissingCharacter {
  std::size_t line = 0;
  char32_t code = 0;
  std::string nearest;  // the bytes --translit writes for it; empty where it has none
};

// A character written as its nearest form under --translit.
struct Replacement {
  std::size_t line = 0;
  char32_t code = 0;
  std::string bytes;  // code page 437
};

// A line whose bytes change: its characters before, its bytes after in code
// page 437, and the line end it had ("LF", "CR", "CR LF", or "" for a
// last line without one) before it became CR LF.
struct LineChange {
  std::size_t line = 0;
  std::u32string before;
  std::string after;
  std::string_view end_before;
  std::string_view end_after;
};

struct FixedText {
  SourceForm form = SourceForm::cp437;
  std::string line_ends;  // those of the source: "CR LF", "LF", "LF and CR LF"...; empty for no line end
  std::string bytes;      // code page 437 with CR LF, when nothing is missing and no error
  bool changed = false;   // whether `bytes` differ from the source's
  std::vector<MissingCharacter> missing;  // nothing is written while any is
  std::vector<Replacement> replaced;
  std::vector<LineChange> changes;  // with FixOptions::list_changes
  // What makes the source unreadable in its form (half a UTF-16
  // character, a byte Windows-1252 leaves undefined), with its line; empty
  // where none.
  std::string error;
  std::size_t error_line = 0;
};

// The form the bytes are in: UTF-16 as utf16_encoding finds it from
// their start, whole-file UTF-8 as is_multibyte_utf8 judges it,
// Windows-1252 only when asked, code page 437 otherwise.
SourceForm source_form(std::string_view bytes, const FixOptions& options);

// The file as a run reads it right: code page 437, every line end CR LF
// (a last line without one stays so), its lines and blank lines all kept.
FixedText fix_text(std::string_view bytes, const FixOptions& options, const UnicodeData& unicode);

// What --translit writes for a character code page 437 lacks: its
// composed form, or its compatibility decomposition less the accents
// that code page lacks, or the short table of forms Unicode's data does
// not give (quotes, dashes, the euro sign); none for a character with no
// such form (an emoji). Code page 437 bytes.
std::optional<std::string> nearest_form(char32_t code, const UnicodeData& unicode);

// The character as a report names it: 'Ł' (U+0141), or U+200B alone for
// one that shows nothing or acts on the display.
std::string character_name(char32_t code);

}  // namespace linepik
