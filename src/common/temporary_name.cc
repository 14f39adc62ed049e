/*
 * Builds and recognises the leaf names of temporary files. Both makers hand a process part and 32
 * bits to one formatter, so the recogniser has a single shape to check. The only state is a count
 * of names made.
 */
#include "common/temporary_name.h"

#include <algorithm>
#include <cstdio>

namespace linepik {
namespace {

constexpr std::string_view prefix = ".linepik-";
constexpr std::string_view suffix = ".tmp";

unsigned temporaries_made = 0;

std::string leaf_of(std::string_view process, std::uint32_t bits) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(bits));
  return std::string(prefix).append(process).append("-").append(hex).append(suffix);
}

}  // namespace

std::string new_temporary_leaf(std::uint64_t process) {
  const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  // The count goes into the upper half and the multiplier is odd, so two calls that read the same
  // clock tick still differ in the upper 32 bits, the half that is kept.
  const auto mixed = (now ^ (std::uint64_t{++temporaries_made} << 32)) * 0x9e3779b97f4a7c15u;
  return leaf_of(std::to_string(process), static_cast<std::uint32_t>(mixed >> 32));
}

std::string screen_temporary_leaf(std::string_view leaf) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (const char c : leaf) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return leaf_of("0", hash);
}

bool is_temporary_leaf(std::string_view leaf) {
  if (!leaf.starts_with(prefix) || !leaf.ends_with(suffix)) return false;
  // The prefix ends in '-', which the suffix lacks, so the two cannot overlap and this length
  // cannot wrap.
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
