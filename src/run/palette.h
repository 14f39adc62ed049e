#pragma once

namespace linepik {

// The console's colours through the run, as indexes of the 16-colour text
// palette.
inline constexpr int banner_foreground = 11;  // light cyan
inline constexpr int message_foreground = 7;  // white
inline constexpr int ansi_foreground = 6;     // brown: "ANSI screen finished"
inline constexpr int mono_foreground = 5;     // magenta: "MONO screen finished"
inline constexpr int background = 0;          // black, the whole run

}  // namespace linepik
