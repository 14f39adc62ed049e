/*
 * Makes leaf names for temporary files and recognises them again by shape alone. The two functions
 * share the prefix and suffix, so a change to the format in one must be matched in the other.
 */
#include "common/temporary_name.h"

#include <algorithm>
#include <cstdio>

namespace linepik {
namespace {

constexpr std::string_view prefix = ".linepik-";
constexpr std::string_view suffix = ".tmp";

unsigned temporaries_made = 0;

}  // namespace

std::string new_temporary_leaf(std::uint64_t process) {
  const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  // The counter keeps two calls at the same clock reading apart: it changes the upper half, and
  // the odd multiplier carries that difference into the top 32 bits used below.
  const auto mixed = (now ^ (std::uint64_t{++temporaries_made} << 32)) * 0x9e3779b97f4a7c15u;
  char bits[9];
  std::snprintf(bits, sizeof bits, "%08x", static_cast<unsigned>(mixed >> 32));
  return std::string(prefix) + std::to_string(process) + "-" + bits + std::string(suffix);
}

bool is_temporary_leaf(std::string_view leaf) {
  if (!leaf.starts_with(prefix) || !leaf.ends_with(suffix)) return false;
  // The prefix and suffix cannot overlap in a match, so this length never goes below zero.
  leaf = leaf.substr(prefix.size(), leaf.size() - prefix.size() - suffix.size());
  const std::size_t dash = leaf.find('-');
  if (dash == std::string_view::npos) return false;
  const std::string_view process = leaf.substr(0, dash);
  const std::string_view bits = leaf.substr(dash + 1);
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const auto hex = [&](char c) { return digit(c) || (c >= 'a' && c <= 'f'); };
  return !process.empty() && bits.size() == 8 && std::all_of(process.begin(), process.end(), digit) &&
         std::all_of(bits.begin(), bits.end(), hex);
}

}  // namespace linepik
