// Throughput of the line count, in GB/s (10^9 bytes a second) of content:
// the scan alone over a block in memory, count_lines over a whole content
// copied out block by block as a read would, and the byte-by-byte reader
// beside them.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "choice/data_file.h"
#include "choice/line_reader.h"
#include "choice/line_scan.h"
#include "support/line_reader_end.h"
#include "support/fake_platform.h"
#include "data_lines.h"

namespace linepik {
namespace {

enum class Kind { crlf_lines, cr_lines, nul_every_kib, short_lines };

std::string content_of(Kind kind, std::size_t size) {
  bench::LineMaker maker;
  std::string content;
  switch (kind) {
    case Kind::crlf_lines:
      maker.append_lines(content, size);
      break;
    case Kind::cr_lines:
      maker.append_lines(content, size);
      std::erase(content, '\n');
      break;
    case Kind::nul_every_kib:
      maker.append_lines(content, size);
      for (std::size_t i = 1000; i < content.size(); i += 1024) content[i] = '\0';
      break;
    case Kind::short_lines:
      while (content.size() < size) content += std::string(maker.next() % 4, 'x') + "\r\n";
      break;
  }
  return content;
}

void set_rate(benchmark::State& state, std::size_t bytes) {
  const double total = static_cast<double>(bytes) * static_cast<double>(state.iterations());
  state.counters["GB/s"] = benchmark::Counter(total / 1e9, benchmark::Counter::kIsRate);
}

void scan_block(benchmark::State& state, Kind kind) {
  const std::string block = content_of(kind, scan_block_size);
  for (auto _ : state) {
    LineScan scan;
    scan_lines(scan, block);
    benchmark::DoNotOptimize(scan.lines_ended);
  }
  set_rate(state, block.size());
}

constexpr std::size_t file_size = 64 << 20;

void count_file(benchmark::State& state, Kind kind) {
  FakeFiles fake;
  fake.contents["DATA"] = content_of(kind, file_size);
  for (auto _ : state) {
    DataFile data = open_data_file(fake, "DATA");
    benchmark::DoNotOptimize(count_lines(data));
  }
  set_rate(state, file_size);
}

void count_file_byte_by_byte(benchmark::State& state) {
  FakeFiles fake;
  fake.contents["DATA"] = content_of(Kind::crlf_lines, file_size);
  for (auto _ : state) {
    DataFile data = open_data_file(fake, "DATA");
    LineReader reader{make_byte_reader(*data.file, data.name, 512)};
    std::int64_t lines = 0;
    for (; !at_end(reader); ++lines) read_line(reader);
    benchmark::DoNotOptimize(lines);
  }
  set_rate(state, file_size);
}

BENCHMARK_CAPTURE(scan_block, crlf_lines, Kind::crlf_lines);
BENCHMARK_CAPTURE(scan_block, cr_lines, Kind::cr_lines);
BENCHMARK_CAPTURE(scan_block, nul_every_kib, Kind::nul_every_kib);
BENCHMARK_CAPTURE(scan_block, short_lines, Kind::short_lines);
BENCHMARK_CAPTURE(count_file, crlf_lines, Kind::crlf_lines)->Unit(benchmark::kMillisecond);
BENCHMARK(count_file_byte_by_byte)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace linepik

BENCHMARK_MAIN();
