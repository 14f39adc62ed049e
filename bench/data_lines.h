#pragma once

// Data-file contents for the benchmarks: CR LF lines of 20 to 120 printable
// bytes, the same for the same seed on every machine.

#include <cstddef>
#include <cstdint>
#include <string>

namespace linepik::bench {

struct LineMaker {
  std::uint64_t state = 0x4c494e45u;

  // splitmix64: small, fast and the same everywhere.
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
  }

  // Appends whole lines until `into` holds at least `size` bytes. A line
  // neither starts nor ends with a space, so that none trims to nothing.
  void append_lines(std::string& into, std::size_t size) {
    while (into.size() < size) {
      const std::size_t length = 20 + next() % 101;
      for (std::size_t i = 0; i < length; ++i) {
        const bool end = i == 0 || i + 1 == length;
        into.push_back(static_cast<char>(end ? 0x21 + next() % 94 : 0x20 + next() % 95));
      }
      into += "\r\n";
    }
  }
};

}  // namespace linepik::bench
