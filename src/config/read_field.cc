#include "config/read_field.h"

#include "common/failure.h"

namespace linepik {
namespace {

// The raw text of one field may hold leading blanks besides its value;
// this bounds the memory one field can take.
constexpr std::size_t max_raw_length = 2 * max_text_length + 2;

void append(Text& raw, unsigned char byte) {
  if (raw.size() == max_raw_length) throw StageError("configuration field too long");
  raw.push_back(static_cast<char>(byte));
}

// After a CR the field has ended; an LF directly after it belongs to it.
void take_lf_after_cr(ByteReader& reader) {
  const auto next = read_byte(reader);
  if (next && *next != '\n') give_back(reader);
}

// From just after the opening quote. The quote itself is the raw text's
// first byte, which tells the extraction that the value is quoted.
void collect_quoted(ByteReader& reader, Text& raw) {
  while (true) {
    const auto byte = read_byte(reader);
    if (!byte) return;  // an unclosed quote ends at the end of data
    if (*byte == '"') break;
    if (*byte != '\0') append(raw, *byte);
  }
  while (true) {
    const auto byte = read_byte(reader);
    if (!byte || *byte == ',') return;
    if (*byte == ' ') continue;
    if (*byte == '\r') {
      take_lf_after_cr(reader);
    } else {
      give_back(reader);  // it starts the next field
    }
    return;
  }
}

void collect_unquoted(ByteReader& reader, Text& raw, unsigned char first) {
  bool after_lf = false;
  for (std::optional<unsigned char> byte = first; byte; byte = read_byte(reader)) {
    switch (*byte) {
      case ',':
        return;
      case '\r':
        if (!after_lf) {
          take_lf_after_cr(reader);
          return;
        }
        after_lf = false;  // a CR straight after LFs is dropped, not an end
        break;
      case '\n':
        after_lf = true;
        break;
      case '\0':
        after_lf = false;
        break;
      default:
        after_lf = false;
        append(raw, *byte);
    }
  }
}

Text extract_value(const Text& raw) {
  const std::size_t start = raw.find_first_not_of(" \t\n");
  if (start == Text::npos) return {};
  Text value;
  if (raw[start] == '"') {
    const std::size_t end = raw.find('"', start + 1);
    value = raw.substr(start + 1, end == Text::npos ? Text::npos : end - start - 1);
  } else {
    value = raw.substr(start, raw.find(',', start) - start);
    value.erase(value.find_last_not_of(' ') + 1);
  }
  if (value.size() > max_text_length) throw StageError("configuration field too long");
  return value;
}

}  // namespace

Text read_field(ByteReader& reader) {
  std::optional<unsigned char> first;
  do {
    first = read_byte(reader);
    if (!first) throw StageError("configuration file ends before the field");
  } while (*first == ' ');

  Text raw;
  if (*first == '"') {
    raw.push_back('"');
    collect_quoted(reader, raw);
  } else {
    collect_unquoted(reader, raw, *first);
  }
  return extract_value(raw);
}

}  // namespace linepik
