#pragma once

// What the fuzz targets hold the system to, worked out on whole byte strings
// and so independently of the block-wise readers under test.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace linepik::fuzzing {

inline std::string from_bytes(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Stops the fuzzer with a readable reason; libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                       \
  do {                                                                              \
    if (!(condition)) {                                                             \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)

// The content of a text file: everything before its first Ctrl-Z.
inline std::string content_of(const std::string& bytes) { return bytes.substr(0, bytes.find('\x1a')); }

// The data file cut into lines: a CR, or CR LF, ends a line unless the CR
// follows an LF kept in the line; NULs vanish; a last piece without a line
// end is a line. nullopt when a line is longer than 32,766 bytes.
inline std::optional<std::vector<std::string>> reference_lines(const std::string& bytes) {
  const std::string content = content_of(bytes);
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < content.size()) {
    std::string line;
    char previous = 0;  // the last byte kept in the line, 0 when none was
    while (i < content.size()) {
      const char byte = content[i++];
      if (byte == '\r' && previous != '\n') {
        if (i < content.size() && content[i] == '\n') ++i;
        break;
      }
      previous = byte == '\0' ? '\0' : byte;
      if (byte != '\0') line += byte;
    }
    if (line.size() > 32766) return std::nullopt;
    lines.push_back(line);
  }
  return lines;
}

inline std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The spaces that centre a text in 78 columns, halves to even, 0 for a text
// too long to centre.
inline std::size_t indent_for(std::size_t length) {
  if (length >= 78) return 0;
  const std::size_t spare = 78 - length;
  const std::size_t half = spare / 2;
  return spare % 2 == 1 && half % 2 == 1 ? half + 1 : half;
}

inline std::string centred(const std::string& text) { return std::string(indent_for(text.size()), ' ') + text; }

}  // namespace linepik::fuzzing
