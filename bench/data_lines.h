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

// The input shapes whose speed is compared with plain CR LF text.
enum class Shape { crlf, nuls, lf_lines, nul_every_100, one_byte_lines, long_lines, lf_in_lines };

struct ShapeName {
  Shape shape;
  const char* name;
};

inline constexpr ShapeName shape_names[] = {
    {Shape::crlf, "crlf"},                    // CR LF lines of 20 to 120 bytes
    {Shape::nuls, "nuls"},                    // lines of 1 MiB of NULs and a short text
    {Shape::lf_lines, "lf-lines"},            // lines ended by LF alone: one line, too long
    {Shape::nul_every_100, "nul-every-100"},  // CR LF lines, every 100th byte a NUL
    {Shape::one_byte_lines, "one-byte-lines"},
    {Shape::long_lines, "long-lines"},        // CR LF lines of 30,000 bytes
    {Shape::lf_in_lines, "lf-in-lines"},      // CR LF lines, each holding an LF
};

// Appends whole pieces of the shape until `into` holds at least `size`
// bytes.
inline void append_shape(LineMaker& maker, Shape shape, std::string& into, std::size_t size) {
  const std::size_t from = into.size();
  switch (shape) {
    case Shape::crlf:
    case Shape::nul_every_100:
      maker.append_lines(into, size);
      if (shape == Shape::nul_every_100) {
        for (std::size_t i = from + 99; i < into.size(); i += 100) into[i] = '\0';
      }
      break;
    case Shape::nuls:
      while (into.size() < size) {
        into.resize(into.size() + (1 << 20) - 23, '\0');
        into += "A line after the NULs\r\n";
      }
      break;
    case Shape::lf_lines:
      maker.append_lines(into, size);
      std::erase(into, '\r');
      break;
    case Shape::one_byte_lines:
      while (into.size() < size) into += "x\r\n";
      break;
    case Shape::long_lines:
      while (into.size() < size) {
        for (int i = 0; i < 30000; ++i) into.push_back(static_cast<char>(0x21 + maker.next() % 94));
        into += "\r\n";
      }
      break;
    case Shape::lf_in_lines:
      maker.append_lines(into, size);
      for (std::size_t i = from + 10; i < into.size(); ++i) {
        if (into[i] == '\r') {
          into[i - 5] = '\n';
          i += 12;
        }
      }
      break;
  }
}

}  // namespace linepik::bench
