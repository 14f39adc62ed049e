#pragma once

#include <string>
#include <string_view>

namespace linepik {

// A diagnostic as one line of printable ASCII: names and values from the
// user's files are data, never terminal control, so every other byte, and
// the backslash itself, is shown escaped (\x1b, \n, \\).
std::string log_line(std::string_view text);

}  // namespace linepik
