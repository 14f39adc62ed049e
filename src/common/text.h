#pragma once

#include <cstddef>
#include <string>

namespace linepik {

// A text is a byte string in code page 437, carried without translation.
using Text = std::string;

// No text of the system is longer than this.
inline constexpr std::size_t max_text_length = 32767;

inline constexpr char ctrl_z = '\x1a';

}  // namespace linepik
