#include "choice/line_scan.h"

#include <cstdint>
#include <cstring>
#include <optional>

#include "choice/line_reader.h"
#include "common/failure.h"

namespace linepik {
namespace {

[[noreturn]] void too_long() { throw StageError("data file line too long"); }

// The line now ending, or the last one, when it is blank and choosable.
void note_if_blank(LineScan& scan) {
  if (scan.line_blank && scan.first_blank == 0 && scan.lines_ended < choosable_lines) {
    scan.first_blank = static_cast<std::int16_t>(scan.lines_ended + 1);
  }
}

// Blank lines are looked for among the choosable ones only.
bool looking_for_blanks(const LineScan& scan) { return scan.first_blank == 0 && scan.lines_ended < choosable_lines; }

// One byte, by the rule read_line follows.
void scan_byte(LineScan& scan, char byte) {
  if (scan.after_cr) {
    scan.after_cr = false;
    if (byte == '\n') return;
  }
  if (byte == '\r' && !scan.after_lf) {
    note_if_blank(scan);
    ++scan.lines_ended;
    scan.length = 0;
    scan.in_line = false;
    scan.line_blank = true;
    scan.after_cr = true;
    return;
  }
  scan.in_line = true;
  scan.after_lf = byte == '\n';
  if (scan.after_lf) scan.lone_lf = true;
  if (byte == '\0') return;
  if (byte != ' ') scan.line_blank = false;
  if (scan.length == max_line_length) too_long();
  ++scan.length;
}

// Bytes taken as one vector; the compiler picks the instructions.
using Bytes16 [[gnu::vector_size(16)]] = unsigned char;

// The number of CRs in n bytes, n a multiple of the vector size and at
// most 255 vectors (each lane counts one CR a vector), or nullopt when they
// hold a NUL or an LF that does not directly follow a CR. Looks at the byte
// before them too: each vector is compared with the one a byte earlier, so
// the CRs are counted a byte early and put right at the end.
template <typename Bytes>
[[gnu::always_inline]] inline std::optional<std::size_t> plain_crs_by(const char* bytes, std::size_t n) {
  Bytes crs_before{};
  Bytes lone_lf{};
  Bytes least;
  std::memcpy(&least, bytes, sizeof least);
  for (std::size_t i = 0; i < n; i += sizeof(Bytes)) {
    Bytes vector, before;
    std::memcpy(&vector, bytes + i, sizeof vector);
    std::memcpy(&before, bytes + i - 1, sizeof before);
    const auto cr_before = reinterpret_cast<Bytes>(before == '\r');  // all ones: minus one
    crs_before -= cr_before;
    lone_lf |= reinterpret_cast<Bytes>(vector == '\n') & ~cr_before;
    least = least < vector ? least : vector;
  }
  const auto odd = lone_lf | reinterpret_cast<Bytes>(least == 0);
  std::uint64_t words[sizeof odd / 8];
  std::memcpy(words, &odd, sizeof odd);
  for (const std::uint64_t word : words) {
    if (word != 0) return std::nullopt;
  }
  std::size_t crs = 0;
  for (std::size_t lane = 0; lane < sizeof(Bytes); ++lane) crs += crs_before[lane];
  return crs - (bytes[-1] == '\r' ? 1 : 0) + (bytes[n - 1] == '\r' ? 1 : 0);
}

#if defined(__x86_64__)
using Bytes32 [[gnu::vector_size(32)]] = unsigned char;

// Twice the width where the processor has it, chosen at run time: the
// program itself is built for every x86-64 processor.
[[gnu::target("avx2")]] std::optional<std::size_t> plain_crs_avx2(const char* bytes, std::size_t n) {
  return plain_crs_by<Bytes32>(bytes, n);
}

std::optional<std::size_t> plain_crs(const char* bytes, std::size_t n) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 ? plain_crs_avx2(bytes, n) : plain_crs_by<Bytes16>(bytes, n);
}
#else
std::optional<std::size_t> plain_crs(const char* bytes, std::size_t n) { return plain_crs_by<Bytes16>(bytes, n); }
#endif

constexpr std::size_t stretch_size = 4032;
constexpr std::size_t piece_size = 64;
static_assert(stretch_size % piece_size == 0 && stretch_size / sizeof(Bytes16) <= 255);

// Takes n bytes (whole vectors) at once when they are plain: no NUL, every
// LF directly after a CR, and the line state at their start plain too (no
// LF kept just before, and a CR just before has ended a line). Then every
// CR ends a line and every LF goes with its CR, which nearly every stretch
// of a file of CR LF or CR lines bears out. Returns false, having changed
// nothing, for any other stretch. Looks at the byte before the stretch.
bool scan_plain(LineScan& scan, const char* bytes, std::size_t n) {
  if (scan.after_lf || (bytes[-1] == '\r' && !scan.after_cr)) return false;
  const auto crs = plain_crs(bytes, n);
  if (!crs) return false;
  const char* const end = bytes + n;
  const char* const start = bytes + (bytes[0] == '\n' ? 1 : 0);  // the LF of the CR before
  if (*crs == 0) {
    scan.length += static_cast<std::size_t>(end - start);
    if (scan.length > max_line_length) too_long();
    scan.in_line = true;
    scan.after_cr = false;
    return true;
  }
  // Only the line that ends at the first CR can have begun before the
  // stretch; every later one is shorter than the stretch.
  const auto* first = static_cast<const char*>(std::memchr(bytes, '\r', n));
  if (scan.length + static_cast<std::size_t>(first - start) > max_line_length) too_long();
  const char* last = end - 1;
  while (*last != '\r') --last;
  const char* const rest = last + 1 + (last + 1 != end && last[1] == '\n' ? 1 : 0);
  scan.lines_ended += static_cast<std::int64_t>(*crs);
  scan.length = static_cast<std::size_t>(end - rest);
  scan.in_line = rest != end;
  scan.after_cr = last + 1 == end;
  return true;
}

// All n bytes at once where they are plain, else each half of them the
// same way, down to pieces that go byte by byte. n is a whole number of
// pieces.
void scan_vectors(LineScan& scan, const char* bytes, std::size_t n) {
  if (scan_plain(scan, bytes, n)) return;
  if (n == piece_size) {
    for (std::size_t i = 0; i < n; ++i) scan_byte(scan, bytes[i]);
    return;
  }
  const std::size_t half = n / piece_size / 2 * piece_size;
  scan_vectors(scan, bytes, half);
  scan_vectors(scan, bytes + half, n - half);
}

}  // namespace

void scan_lines(LineScan& scan, std::string_view content) {
  const char* next = content.data();
  const char* const end = next + content.size();
  // The vectors look at the byte before them: the first one goes alone.
  // So do the bytes of the choosable lines while a blank one may be there.
  if (next != end) scan_byte(scan, *next++);
  while (next != end && looking_for_blanks(scan)) scan_byte(scan, *next++);
  while (static_cast<std::size_t>(end - next) >= piece_size) {
    const std::size_t left = static_cast<std::size_t>(end - next);
    const std::size_t n = left >= stretch_size ? stretch_size : left / piece_size * piece_size;
    scan_vectors(scan, next, n);
    next += n;
  }
  for (; next != end; ++next) scan_byte(scan, *next);
}

LineCount scanned_lines(LineScan scan) {
  if (scan.in_line) note_if_blank(scan);
  const std::int64_t lines = scan.lines_ended + (scan.in_line ? 1 : 0);
  return LineCount{static_cast<std::int16_t>(lines < INT16_MAX ? lines : INT16_MAX), scan.first_blank, scan.lone_lf};
}

}  // namespace linepik
