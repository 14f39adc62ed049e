// make_data [-s SHAPE] SIZE FILE: writes a data file of at least SIZE bytes
// (SIZE may end in K, M or G, binary units) of CR LF lines, or of another
// input shape (bench/data_lines.h); "make_data -l LINES FILE" writes LINES
// CR LF lines.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "data_lines.h"

namespace {

std::size_t parse_size(const char* text) {
  char* end = nullptr;
  std::size_t size = std::strtoull(text, &end, 10);
  switch (*end) {
    case 'G': size <<= 10; [[fallthrough]];
    case 'M': size <<= 10; [[fallthrough]];
    case 'K': size <<= 10; break;
    default: break;
  }
  return size;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace linepik::bench;
  const bool by_lines = argc == 4 && std::string(argv[1]) == "-l";
  std::optional<Shape> shape = Shape::crlf;
  if (argc == 5 && std::string(argv[1]) == "-s") {
    shape.reset();
    for (const auto& [each, name] : shape_names) {
      if (name == std::string(argv[2])) shape = each;
    }
    argv += 2;
    argc -= 2;
  }
  if ((argc != 3 && !by_lines) || !shape) {
    std::fprintf(stderr, "usage: make_data [-s SHAPE] SIZE FILE | make_data -l LINES FILE\n  shapes:");
    for (const auto& each : shape_names) std::fprintf(stderr, " %s", each.name);
    std::fprintf(stderr, "\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[argc - 1], "wb");
  if (!out) {
    std::perror(argv[argc - 1]);
    return 1;
  }
  LineMaker maker;
  std::string chunk;
  if (by_lines) {
    for (std::size_t n = parse_size(argv[2]); n > 0; --n) maker.append_lines(chunk, chunk.size() + 1);
    std::fwrite(chunk.data(), 1, chunk.size(), out);
  } else {
    for (std::size_t left = parse_size(argv[1]); left > 0;) {
      chunk.clear();
      append_shape(maker, *shape, chunk, left < (1u << 20) ? left : (1u << 20));
      std::fwrite(chunk.data(), 1, chunk.size(), out);
      left -= chunk.size() < left ? chunk.size() : left;
    }
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
