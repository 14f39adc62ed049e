// Throughput of the line count, in GB/s (10^9 bytes a second) of content,
// for each input shape: the scan alone over a block in memory past the
// choosable lines, count_lines over a whole content copied out block by
// block as a read would (one part, then eight), and the byte-by-byte
// reader beside them.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "choice/data_file.h"
#include "choice/line_scan.h"
#include "support/fake_platform.h"
#include "support/line_reader.h"
#include "data_lines.h"

namespace linepik {
namespace {

using bench::Shape;

std::string content_of(Shape shape, std::size_t size) {
  bench::LineMaker maker;
  std::string content;
  bench::append_shape(maker, shape, content, size);
  return content;
}

void set_rate(benchmark::State& state, std::size_t bytes) {
  const double total = static_cast<double>(bytes) * static_cast<double>(state.iterations());
  state.counters["GB/s"] = benchmark::Counter(total / 1e9, benchmark::Counter::kIsRate);
}

void scan_block(benchmark::State& state, Shape shape) {
  const std::string block = content_of(shape, scan_block_size);
  for (auto _ : state) {
    LineScan scan;
    scan.lines_ended = choosable_lines;  // where nearly all of a large file is scanned
    try {
      scan_lines(scan, block);
    } catch (const std::exception&) {
      // lines ended by LF alone make one line too long
    }
    benchmark::DoNotOptimize(scan.lines_ended);
  }
  set_rate(state, block.size());
}

constexpr std::size_t file_size = 64 << 20;

void count_file(benchmark::State& state, Shape shape, std::size_t parts) {
  FakeFiles fake;
  fake.contents["DATA"] = content_of(shape, file_size);
  for (auto _ : state) {
    DataFile data = open_data_file(fake, "DATA");
    try {
      benchmark::DoNotOptimize(count_lines(data, parts));
    } catch (const std::exception&) {
    }
  }
  set_rate(state, file_size);
}

void count_file_byte_by_byte(benchmark::State& state) {
  FakeFiles fake;
  fake.contents["DATA"] = content_of(Shape::crlf, file_size);
  for (auto _ : state) {
    DataFile data = open_data_file(fake, "DATA");
    LineReader reader = make_line_reader(*data.file, data.name, 512);
    std::int64_t lines = 0;
    for (; !at_end(reader); ++lines) read_line(reader);
    benchmark::DoNotOptimize(lines);
  }
  set_rate(state, file_size);
}

#define SHAPE_BENCHMARKS(name, shape)                                                   \
  BENCHMARK_CAPTURE(scan_block, name, shape);                                           \
  BENCHMARK_CAPTURE(count_file, name, shape, 1)->Unit(benchmark::kMillisecond);         \
  BENCHMARK_CAPTURE(count_file, name##_8_parts, shape, 8)->Unit(benchmark::kMillisecond)

SHAPE_BENCHMARKS(crlf, Shape::crlf);
SHAPE_BENCHMARKS(nuls, Shape::nuls);
SHAPE_BENCHMARKS(nul_every_100, Shape::nul_every_100);
SHAPE_BENCHMARKS(one_byte_lines, Shape::one_byte_lines);
SHAPE_BENCHMARKS(long_lines, Shape::long_lines);
SHAPE_BENCHMARKS(lf_in_lines, Shape::lf_in_lines);
BENCHMARK(count_file_byte_by_byte)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace linepik

BENCHMARK_MAIN();
