#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace linepik {

// The leaf name of a screen's temporary file, made beside the screen:
// ".linepik-PID-XXXXXXXX.tmp", the process number in decimal, then eight
// lowercase hex digits that differ from one call to the next. Its length
// does not grow with the screen's name.
std::string new_temporary_leaf(std::uint64_t process);

// The name a screen's temporary is first given beside the screen `leaf`,
// the same for every run: ".linepik-0-XXXXXXXX.tmp", the eight hex digits
// a hash of the screen's leaf. No process has the number 0, so no name of
// new_temporary_leaf is ever the same, and a run that finds it taken can
// look at what is there without listing the directory.
std::string screen_temporary_leaf(std::string_view leaf);

// Whether `leaf` is exactly a name that new_temporary_leaf makes: no user
// file is ever taken for a temporary.
bool is_temporary_leaf(std::string_view leaf);

// How old a temporary is before a run removes it as what a killed run left:
// long after any run still writing one has ended.
inline constexpr std::chrono::hours stale_temporary_age{1};

}  // namespace linepik
