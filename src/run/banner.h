#pragma once

#include <array>
#include <string_view>

#include "common/platform.h"

namespace linepik {

inline constexpr int banner_foreground = 11;  // light cyan
inline constexpr int message_foreground = 7;  // white
inline constexpr int background = 0;          // black, the whole run

// Seven lines of 35 code page 437 characters: the frame, the name in
// single-line box characters, the credit and the version.
inline constexpr std::array<std::string_view, 7> banner_lines{
    "  \xc9\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd"
    "\xcd\xcd\xcd\xcd\xcd\xcd\xbb",
    // L I N E P I K, three rows high.
    "  \xba  \xc2   \xc4\xc2\xc4 \xda\xc4\xbf \xda\xc4\xc4 \xda\xc4\xbf \xc4\xc2\xc4 \xc2 \xda  \xba",
    "  \xba  \xb3    \xb3  \xb3 \xb3 \xc3\xc4  \xc3\xc4\xd9  \xb3  \xc3\xc2\xd9  \xba",
    "  \xba  \xc0\xc4\xc4 \xc4\xc1\xc4 \xc1 \xc1 \xc0\xc4\xc4 \xc1   \xc4\xc1\xc4 \xc1\xc0\xc4  \xba",
    "  \xba    from FENWICK ARDO WORKS    \xba",
    "  \xba           Ver. 2.0U           \xba",
    "  \xc8\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd"
    "\xcd\xcd\xcd\xcd\xcd\xcd\xbc",
};

// Text mode, light cyan on black, a cleared screen, an empty line, the banner.
void show_banner(Console& console);

}  // namespace linepik
