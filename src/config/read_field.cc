#include "config/read_field.h"

namespace linepik {
namespace {

// Every byte counts, spaces too: a quoted value.
void keep(Text& value, unsigned char byte) {
  if (value.size() == max_text_length) throw ValueTooLong();
  value.push_back(static_cast<char>(byte));
}

// An unquoted value, whose trailing spaces are no part of it: spaces are
// held back as a count until another byte follows, so that any number of
// them takes no memory.
struct TrimmedValue {
  Text text;
  std::size_t held_spaces = 0;
};

void add(TrimmedValue& value, unsigned char byte) {
  if (byte == ' ') {
    ++value.held_spaces;
    return;
  }
  if (value.text.size() + value.held_spaces >= max_text_length) throw ValueTooLong();
  value.text.append(value.held_spaces, ' ');
  value.held_spaces = 0;
  value.text.push_back(static_cast<char>(byte));
}

// From just after the opening quote to the end of the field. Line ends
// inside the quotes are kept in the value, and counted as lines of the file.
Text collect_quoted(ByteReader& reader, FieldPlace& place) {
  Text value;
  bool after_lf = false;
  bool after_cr = false;  // the CR of a line end, whose LF belongs to it
  while (true) {
    const auto byte = read_byte(reader);
    if (!byte) {  // an unclosed quote ends at the end of data
      place.quote_left_open = true;
      return value;
    }
    if (*byte == '"') break;
    if (*byte == '\r' && !after_lf) {
      ++place.line;
      after_cr = true;
      after_lf = false;
    } else {
      after_lf = *byte == '\n' && !after_cr;
      after_cr = false;
    }
    if (*byte != '\0') keep(value, *byte);
  }
  while (true) {
    const auto byte = read_byte(reader);
    if (!byte || *byte == ',') return value;
    if (*byte == ' ') continue;
    bool line_after_lf = false;
    if (ends_line(reader, *byte, line_after_lf)) {
      ++place.line;
    } else {
      give_back(reader);  // it starts the next field
    }
    return value;
  }
}

// Leading blanks are skipped. A quote after them opens a value that ends at
// the next quote, and the rest of the field is dropped; a comma still ends
// the field there, as the quote protects nothing.
Text collect_unquoted(ByteReader& reader, unsigned char first, bool& lone_lf_dropped, FieldPlace& place) {
  enum class FieldPart { leading, plain, quoted, after_quote };
  FieldPart part = FieldPart::leading;
  TrimmedValue plain;
  Text quoted;
  bool after_lf = false;
  for (std::optional<unsigned char> byte = first; byte; byte = read_byte(reader)) {
    if (*byte == ',') {
      place.ended_at_comma = true;
      break;
    }
    const bool was_after_lf = after_lf;
    if (ends_line(reader, *byte, after_lf)) {
      ++place.line;
      break;
    }
    if (*byte == '\n') lone_lf_dropped = true;
    if (*byte == '\n' || *byte == '\0' || (*byte == '\r' && was_after_lf)) continue;
    switch (part) {
      case FieldPart::leading:
        if (*byte == ' ' || *byte == '\t') break;
        if (*byte == '"') {
          part = FieldPart::quoted;
          break;
        }
        part = FieldPart::plain;
        add(plain, *byte);
        break;
      case FieldPart::plain:
        add(plain, *byte);
        break;
      case FieldPart::quoted:
        if (*byte == '"') {
          part = FieldPart::after_quote;
        } else {
          keep(quoted, *byte);
        }
        break;
      case FieldPart::after_quote:
        break;
    }
  }
  return part == FieldPart::plain ? plain.text : quoted;
}

}  // namespace

std::optional<Text> read_field(ByteReader& reader, bool& lone_lf_dropped, FieldPlace& place) {
  std::optional<unsigned char> first;
  do {
    first = read_byte(reader);
    if (!first) return std::nullopt;
  } while (*first == ' ');
  place.value_line = place.line;
  place.ended_at_comma = false;
  place.quote_left_open = false;
  if (*first == '"') return collect_quoted(reader, place);
  return collect_unquoted(reader, *first, lone_lf_dropped, place);
}

}  // namespace linepik
