/*
 * Builds a table in which each row pairs a directory's contents before a run with those expected
 * after it. The shared inputs are made once and copied into the rows, so the same bytes serve as a
 * source file and as its expected .orig copy. A row that must write nothing has equal maps on both
 * sides, which also rules out a stray .orig. Expected conversions are spelled out as literal
 * bytes.
 */
#pragma once

// linepik-check --fix run whole on small directories: every file there
// after it, byte for byte, and its exit status. The native program and the
// Windows one under wine run the same table and must leave the same files.

#include <map>
#include <string>
#include <vector>

#include "support/expected_advice.h"
#include "support/expected_output.h"

namespace linepik::testing {

struct FixProgramCase {
  const char* what;
  std::vector<std::string> arguments;
  std::map<std::string, std::string> before;
  std::map<std::string, std::string> after;  // every file there afterwards
  // 0 also when nothing needed converting and under --dry-run; 1 when the run refuses to write.
  int status;
};

// ASCII only: each byte gets a zero high byte before it, so "a" becomes 00 61; a byte of a UTF-8
// sequence would wrongly become a character of its own.
inline std::string as_utf16be(const std::string& ascii, bool mark) {
  std::string bytes = mark ? "\xFE\xFF" : "";
  for (const char c : ascii) bytes += {'\0', c};
  return bytes;
}

inline std::vector<FixProgramCase> fix_program_cases() {
  const std::string config = crlf_lines({"T", "LINES.DAT", "S.ANS", "", "", "R", "red", "red"});
  // The literal is split before the "d" because a \x escape takes in every hex digit that follows.
  // The accented e, i and o have code page 437 bytes; the other non-ASCII characters need
  // --translit.
  const std::string utf8_data = "Caf\xc3\xa9 na\xc3\xafve\n\xc5\x81\xc3\xb3" "d\xc5\xba \xe2\x80\x94 5 \xe2\x82\xac\n";
  const std::string cp1252_data = "Caf\xe9 \x93quoted\x94 \x97 5 \x80\r\n";
  const std::string utf16_data = as_utf16be("one\ntwo\n", false);
  // "ok", and U+1F600 as its two halves on line 2.
  const std::string utf16_smile = as_utf16le("ok\r\n", true) + std::string("\x3D\xD8\x00\xDE\r\0\n\0", 8);
  // A run writes all or nothing: where LINES.DAT cannot be converted or its .orig exists, a
  // convertible UTF-16 LINEPIK.CFG stays as it was too.
  return {
      {"UTF-8 with LF, --translit: the data file converted, its original kept; LINEPIK.CFG untouched",
       {"--fix", "--translit"},
       {{"LINEPIK.CFG", config}, {"LINES.DAT", utf8_data}},
       {{"LINEPIK.CFG", config},
        {"LINES.DAT", "Caf\x82 na\x8bve\r\nL\xa2" "dz - 5 EUR\r\n"},
        {"LINES.DAT.orig", utf8_data}},
       0},
      {"UTF-16LE with its mark and UTF-16BE without: both converted",
       {"--fix"},
       {{"LINEPIK.CFG", as_utf16le(config, true)}, {"LINES.DAT", utf16_data}},
       {{"LINEPIK.CFG", config},
        {"LINEPIK.CFG.orig", as_utf16le(config, true)},
        {"LINES.DAT", "one\r\ntwo\r\n"},
        {"LINES.DAT.orig", utf16_data}},
       0},
      {"Windows-1252 with --from=cp1252 --translit",
       {"--fix", "--from=cp1252", "--translit"},
       {{"LINEPIK.CFG", config}, {"LINES.DAT", cp1252_data}},
       {{"LINEPIK.CFG", config},
        {"LINES.DAT", "Caf\x82 \"quoted\" - 5 EUR\r\n"},
        {"LINES.DAT.orig", cp1252_data}},
       0},
      {"a character without form, no --translit: nothing written",
       {"--fix"},
       {{"LINEPIK.CFG", as_utf16le(config, true)}, {"LINES.DAT", utf8_data}},
       {{"LINEPIK.CFG", as_utf16le(config, true)}, {"LINES.DAT", utf8_data}},
       1},
      {"a surrogate pair: nothing written, even with --translit",
       {"--fix", "--translit"},
       {{"LINEPIK.CFG", config}, {"LINES.DAT", utf16_smile}},
       {{"LINEPIK.CFG", config}, {"LINES.DAT", utf16_smile}},
       1},
      {"--dry-run: nothing written",
       {"--fix", "--dry-run", "--translit"},
       {{"LINEPIK.CFG", as_utf16le(config, false)}, {"LINES.DAT", utf8_data}},
       {{"LINEPIK.CFG", as_utf16le(config, false)}, {"LINES.DAT", utf8_data}},
       0},
      {"NAME.orig there already: nothing written",
       {"--fix", "--translit"},
       {{"LINEPIK.CFG", as_utf16le(config, true)}, {"LINES.DAT", utf8_data}, {"LINES.DAT.orig", "older"}},
       {{"LINEPIK.CFG", as_utf16le(config, true)}, {"LINES.DAT", utf8_data}, {"LINES.DAT.orig", "older"}},
       1},
      {"already right: nothing written, a second --fix the same",
       {"--fix"},
       {{"LINEPIK.CFG", config}, {"LINES.DAT", "one\r\n\x8a\r\n"}},
       {{"LINEPIK.CFG", config}, {"LINES.DAT", "one\r\n\x8a\r\n"}},
       0},
  };
}

}  // namespace linepik::testing
