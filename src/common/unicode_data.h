#pragma once

#include <string>
#include <string_view>

namespace linepik {

// What the files' conversion takes of Unicode's own data, from the
// platform's library (utf8proc on POSIX, the system's normalisation on
// Windows), so that the rules above it stay plain and testable.
class UnicodeData {
 public:
  virtual ~UnicodeData() = default;
  // The text in Normalization Form C: a letter and its accents as one
  // character wherever Unicode has one.
  virtual std::u32string composed(std::u32string_view text) const = 0;
  // The character in Normalization Form KD: its compatibility form, its
  // accents apart (U+FB01 as "fi", U+00C5 as A and U+030A).
  virtual std::u32string decomposed(char32_t code) const = 0;
  // Whether the character is a combining mark (general category M).
  virtual bool is_mark(char32_t code) const = 0;
};

}  // namespace linepik
