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

// Whether `leaf` is exactly a name that new_temporary_leaf makes: no user
// file is ever taken for a temporary.
bool is_temporary_leaf(std::string_view leaf);

// How old a temporary is before a run removes it as what a killed run left:
// long after any run still writing one has ended.
inline constexpr std::chrono::hours stale_temporary_age{1};

}  // namespace linepik
