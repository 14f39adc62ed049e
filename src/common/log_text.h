#pragma once

#include <string>
#include <string_view>

namespace linepik {

// A diagnostic as one line of printable ASCII: names and values from the
// user's files are data, never terminal control, so every other byte is
// shown escaped (\x1b, \n, \r, \t). A backslash shows as itself, as a
// Windows path is written (..\SCREEN.ANS), and is doubled only where what
// follows it would read as an escape (\\x1b, \\new): so every line still
// reads back to exactly one text, and a name can forge nothing.
std::string log_line(std::string_view text);

}  // namespace linepik
