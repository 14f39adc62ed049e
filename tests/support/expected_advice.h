#pragma once

// The conversion command a run's warnings give on every system.

#include <string>

namespace linepik::testing {

// linepik-check --fix, whatever the file and its form: run in the
// directory the run works in.
inline std::string expected_to_crlf(const std::string&) { return "linepik-check --fix"; }
inline std::string expected_from_utf8(const std::string&) { return "linepik-check --fix"; }
inline std::string expected_from_utf16(const std::string&, const std::string&) { return "linepik-check --fix"; }

// The text as an editor saves it in UTF-16 little-endian, with the mark
// FF FE first or without.
inline std::string as_utf16le(const std::string& text, bool mark) {
  std::string wide = mark ? "\xFF\xFE" : "";
  for (const char c : text) wide += std::string{c, '\0'};
  return wide;
}

}  // namespace linepik::testing
