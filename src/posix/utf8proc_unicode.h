#pragma once

#include "common/unicode_data.h"

namespace linepik {

// Unicode's data as utf8proc holds it.
class Utf8procUnicode final : public UnicodeData {
 public:
  std::u32string composed(std::u32string_view text) const override;
  std::u32string decomposed(char32_t code) const override;
  bool is_mark(char32_t code) const override;
};

}  // namespace linepik
