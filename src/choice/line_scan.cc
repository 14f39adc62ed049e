// The line rule, 64 bytes at a time. Each word of 64 bytes becomes bit
// masks, bit i for byte i, and the rule is worked out on the masks:
//
// A CR or LF whose byte before is the other one of the pair continues a
// run, any other CR or LF begins one. In a run begun by a CR every CR ends
// a line and every LF goes with the CR before it; in a run begun by an LF
// every byte is kept in the line (an LF, and a CR straight after a kept
// LF). This is the rule byte by byte (as the tests' read_line applies it),
// said of whole runs at once.
#include "choice/line_scan.h"

#include <bit>
#include <cstring>
#include <string>

#include "common/failure.h"

namespace linepik {

std::string line_too_long(const Text& name) {
  return name + " has a line longer than " + std::to_string(max_line_length) + " bytes";
}

namespace {

[[noreturn]] void too_long() { throw LineTooLong(); }

constexpr std::size_t word_size = 64;

// The first n bits; n from 0 to 64.
constexpr std::uint64_t low_bits(std::size_t n) { return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1; }

// The bytes of one word by class.
struct ByteMasks {
  std::uint64_t cr = 0;
  std::uint64_t lf = 0;
  std::uint64_t nul = 0;
  std::uint64_t space = 0;
};

// One word, n bytes of it, under the line rule.
struct WordLines {
  std::size_t n = 0;
  std::uint64_t ends = 0;      // CRs that end a line
  std::uint64_t content = 0;   // bytes of a line: not NUL, not a line end
  std::uint64_t begins = 0;    // bytes that begin or go on with a line, NULs too
  std::uint64_t nonblank = 0;  // content that is not a space
  std::uint64_t kept_lf = 0;
};

[[gnu::always_inline]] inline WordLines classify(ByteMasks m, std::size_t n, const LineScan& scan) {
  const std::uint64_t valid = low_bits(n);
  const std::uint64_t cr = m.cr & valid;
  const std::uint64_t lf = m.lf & valid;
  const std::uint64_t cr_before = cr << 1 | (scan.last_cr ? 1 : 0);
  const std::uint64_t lf_before = lf << 1 | (scan.last_lf ? 1 : 0);
  const std::uint64_t goes_on = (cr & lf_before) | (lf & cr_before);
  const std::uint64_t lf_begins = lf & ~cr_before;
  // Adding the bits that begin a run to the run's bits carries through the
  // run and clears it: what the addition clears, runs begun by an LF (and a
  // run going on from the word before) are kept; runs begun by a CR, which
  // no carry reaches, are not.
  const std::uint64_t runs = lf_begins | goes_on;
  const std::uint64_t kept = (runs & ~(lf_begins + runs + (scan.last_kept ? 1 : 0))) | lf_begins;
  WordLines w;
  w.n = n;
  w.ends = cr & ~kept;
  const std::uint64_t taken_with_cr = lf & ~kept;
  w.begins = valid & ~(w.ends | taken_with_cr);
  w.content = w.begins & ~m.nul;
  w.nonblank = w.content & ~m.space;
  w.kept_lf = lf & kept;
  return w;
}

[[gnu::always_inline]] inline void carry_on(LineScan& scan, ByteMasks m, const WordLines& w) {
  const std::size_t last = w.n - 1;
  scan.last_cr = (m.cr >> last & 1) != 0;
  scan.last_lf = (m.lf >> last & 1) != 0;
  scan.last_kept = ((m.cr | m.lf) & w.begins) >> last & 1;
}

// The open line takes the bytes of `bits` in the word.
[[gnu::always_inline]] inline void extend(LineSoFar& line, const WordLines& w, std::uint64_t bits) {
  line.length += static_cast<std::size_t>(std::popcount(w.content & bits));
  if (line.length > max_line_length) too_long();
  line.blank = line.blank && (w.nonblank & bits) == 0;
  line.begun = line.begun || (w.begins & bits) != 0;
}

[[gnu::always_inline]] inline bool looking_for_blank(const LineScan& scan) { return scan.first_blank == 0 && scan.lines_ended < choosable_lines; }

// The open line ends.
[[gnu::always_inline]] inline void end_line(LineScan& scan) {
  if (scan.lines_ended == 0) {
    scan.first = scan.open;
  } else if (scan.open.blank && looking_for_blank(scan)) {
    scan.first_blank = scan.lines_ended + 1;
  }
  ++scan.lines_ended;
  scan.open = {};
}

[[gnu::always_inline]] inline void take_word(LineScan& scan, ByteMasks m, const WordLines& w) {
  scan.lone_lf = scan.lone_lf || w.kept_lf != 0;
  carry_on(scan, m, w);
  if (w.ends == 0) {
    extend(scan.open, w, ~std::uint64_t{0});
    return;
  }
  const auto first_end = static_cast<std::size_t>(std::countr_zero(w.ends));
  extend(scan.open, w, low_bits(first_end));
  end_line(scan);
  // The lines between the word's line ends are shorter than a word; only
  // the blank ones matter, and only among the first lines.
  std::uint64_t later_ends = w.ends & (w.ends - 1);
  for (std::size_t from = first_end + 1; later_ends != 0 && looking_for_blank(scan); later_ends &= later_ends - 1) {
    const auto end = static_cast<std::size_t>(std::countr_zero(later_ends));
    scan.open.blank = (w.nonblank & low_bits(end) & ~low_bits(from)) == 0;
    end_line(scan);
    from = end + 1;
  }
  scan.lines_ended += std::popcount(later_ends);
  const auto last_end = static_cast<std::size_t>(63 - std::countl_zero(w.ends));
  extend(scan.open, w, ~low_bits(last_end + 1));
}

// The position of the k-th set bit (k from 1).
std::size_t nth_bit(std::uint64_t bits, std::int64_t k) {
  for (; k > 1; --k) bits &= bits - 1;
  return static_cast<std::size_t>(std::countr_zero(bits));
}

// Bytes compared as vectors; the compiler picks the instructions.
using Bytes16 [[gnu::vector_size(16)]] = unsigned char;

// Where a scan stops: after the line end that brings lines_ended to
// `stop_after_lines`, or, with `line` set, after the end of the open line,
// whose bytes it appends to `line`; with neither, at the end of the bytes.
struct ScanStop {
  std::int64_t stop_after_lines = -1;  // -1 for none
  Text* line = nullptr;
};

// Nearly every stretch of a data file is plain text or, in files padded
// with them, NULs. Those stretches go at once, the rest word by word.
constexpr std::size_t stretch_size = 4032;
static_assert(stretch_size % word_size == 0 && stretch_size / 16 <= 255);

template <typename Bytes>
[[gnu::always_inline]] inline bool all_nul(const char* bytes) {
  for (std::size_t i = 0; i < stretch_size; i += sizeof(Bytes)) {
    Bytes vector;
    std::memcpy(&vector, bytes + i, sizeof vector);
    std::uint64_t words[sizeof vector / 8];
    std::memcpy(words, &vector, sizeof vector);
    for (const std::uint64_t w : words) {
      if (w != 0) return false;
    }
  }
  return true;
}

// NULs change nothing but that a line has begun.
void take_nuls(LineScan& scan) {
  scan.open.begun = true;
  scan.last_cr = scan.last_lf = scan.last_kept = false;
}

// The number of CRs in a stretch, or -1 when it holds a NUL or an LF that
// does not directly follow a CR. Looks at the byte before it too: each
// vector is compared with the one a byte earlier, so the CRs are counted a
// byte early and put right at the end. Each lane counts at most one CR a
// vector, so a stretch is at most 255 vectors.
template <typename Bytes>
[[gnu::always_inline]] inline std::int64_t plain_crs(const char* bytes) {
  Bytes crs_before{};
  Bytes lone_lf{};
  Bytes least;
  std::memcpy(&least, bytes, sizeof least);
  for (std::size_t i = 0; i < stretch_size; i += sizeof(Bytes)) {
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
    if (word != 0) return -1;
  }
  std::int64_t crs = 0;
  for (std::size_t lane = 0; lane < sizeof(Bytes); ++lane) crs += crs_before[lane];
  return crs - (bytes[-1] == '\r' ? 1 : 0) + (bytes[stretch_size - 1] == '\r' ? 1 : 0);
}

// Takes a plain stretch: no NUL, every LF directly after a CR, and no
// kept LF or CR just before it. Then every CR ends a line and every LF
// goes with its CR. Only once blank lines no longer matter: the stretch's
// lines are not looked at one by one. Looks at the byte before the
// stretch. Returns false, having changed nothing, for any other stretch
// and for one that would end more than `most_lines` lines.
template <typename Bytes>
[[gnu::always_inline]] inline bool take_plain(LineScan& scan, const char* bytes, std::int64_t most_lines) {
  if (scan.last_kept || looking_for_blank(scan)) return false;
  const std::int64_t crs = plain_crs<Bytes>(bytes);
  if (crs < 0 || scan.lines_ended + crs > most_lines) return false;
  const char* const end = bytes + stretch_size;
  const char* const start = bytes + (bytes[0] == '\n' ? 1 : 0);  // the LF of the CR before
  if (crs == 0) {
    scan.open.length += static_cast<std::size_t>(end - start);
    scan.open.begun = scan.open.begun || start != end;
  } else {
    // Only the line that ends at the first CR can have begun before the
    // stretch; every later one is shorter than the stretch.
    const auto* first = static_cast<const char*>(std::memchr(start, '\r', static_cast<std::size_t>(end - start)));
    scan.open.length += static_cast<std::size_t>(first - start);
    if (scan.open.length > max_line_length) too_long();
    const char* last = end - 1;
    while (*last != '\r') --last;
    const char* const rest = last + 1 + (last + 1 != end && last[1] == '\n' ? 1 : 0);
    scan.lines_ended += crs;
    scan.open = {static_cast<std::size_t>(end - rest), false, rest != end};
  }
  if (scan.open.length > max_line_length) too_long();
  scan.last_cr = end[-1] == '\r';
  scan.last_lf = end[-1] == '\n';
  return true;
}

// `masks` reads one word for the kind of processor; Bytes is its vector.
template <ByteMasks (*masks)(const char*), typename Bytes>
[[gnu::always_inline]] inline std::size_t scan_words(LineScan& scan, const char* bytes, std::size_t size,
                                                     ScanStop to) {
  // A copy the compiler can keep in registers: the bytes may not alias it.
  LineScan now = scan;
  // A line being collected needs its bytes: no plain stretch then.
  const std::int64_t most_lines = to.line ? -1 : to.stop_after_lines < 0 ? INT64_MAX : to.stop_after_lines - 1;
  std::size_t at = 0;
  std::size_t words_until = 0;  // the end of a stretch that goes word by word
  char padded[word_size];
  while (at < size) {
    if (at >= words_until && size - at >= stretch_size) {
      if (all_nul<Bytes>(bytes + at)) {
        take_nuls(now);
        at += stretch_size;
        continue;
      }
      if (at > 0 && take_plain<Bytes>(now, bytes + at, most_lines)) {
        at += stretch_size;
        continue;
      }
      words_until = at + stretch_size;
    }
    const char* word = bytes + at;
    std::size_t n = word_size;
    if (size - at < word_size) {
      n = size - at;
      std::memset(padded, 0, sizeof padded);
      std::memcpy(padded, word, n);
      word = padded;
    }
    const ByteMasks m = masks(word);
    WordLines w = classify(m, n, now);
    const std::int64_t wanted = to.line ? 1 : to.stop_after_lines - now.lines_ended;
    const bool stops = wanted > 0 && std::popcount(w.ends) >= wanted;
    if (stops) w = classify(m, nth_bit(w.ends, wanted) + 1, now);
    if (to.line) {
      for (std::uint64_t bits = w.content; bits != 0; bits &= bits - 1) {
        to.line->push_back(word[std::countr_zero(bits)]);
      }
    }
    take_word(now, m, w);
    at += w.n;
    if (stops) break;
  }
  scan = now;
  return at;
}

#if defined(__x86_64__) && !defined(LINEPIK_SCAN_PORTABLE)
using Chars16 [[gnu::vector_size(16)]] = char;
using Chars32 [[gnu::vector_size(32)]] = char;
using Bytes32 [[gnu::vector_size(32)]] = unsigned char;

[[gnu::always_inline]] inline ByteMasks masks_sse2(const char* bytes) {
  ByteMasks m;
  const auto bits = [](Chars16 lanes) {
    return static_cast<std::uint64_t>(static_cast<std::uint16_t>(__builtin_ia32_pmovmskb128(lanes)));
  };
  for (std::size_t i = 0; i < word_size; i += sizeof(Chars16)) {
    Chars16 v;
    std::memcpy(&v, bytes + i, sizeof v);
    m.cr |= bits(reinterpret_cast<Chars16>(v == '\r')) << i;
    m.lf |= bits(reinterpret_cast<Chars16>(v == '\n')) << i;
    m.nul |= bits(reinterpret_cast<Chars16>(v == 0)) << i;
    m.space |= bits(reinterpret_cast<Chars16>(v == ' ')) << i;
  }
  return m;
}

[[gnu::target("avx2")]] inline std::uint64_t bits32(Chars32 lanes) {
  return static_cast<std::uint32_t>(__builtin_ia32_pmovmskb256(lanes));
}

[[gnu::target("avx2")]] inline ByteMasks masks_avx2(const char* bytes) {
  Chars32 low, high;
  std::memcpy(&low, bytes, sizeof low);
  std::memcpy(&high, bytes + sizeof low, sizeof high);
  ByteMasks m;
  m.cr = bits32(reinterpret_cast<Chars32>(low == '\r')) | bits32(reinterpret_cast<Chars32>(high == '\r')) << 32;
  m.lf = bits32(reinterpret_cast<Chars32>(low == '\n')) | bits32(reinterpret_cast<Chars32>(high == '\n')) << 32;
  m.nul = bits32(reinterpret_cast<Chars32>(low == 0)) | bits32(reinterpret_cast<Chars32>(high == 0)) << 32;
  m.space = bits32(reinterpret_cast<Chars32>(low == ' ')) | bits32(reinterpret_cast<Chars32>(high == ' ')) << 32;
  return m;
}

// The program is built for every x86-64 processor; where it runs on one
// with AVX2 (and the bit instructions that come with it), that is used.
// Flattened: the word masks inline only into a function built for AVX2.
[[gnu::target("avx2,popcnt,bmi"), gnu::flatten]] std::size_t scan_avx2(LineScan& scan, const char* bytes,
                                                                    std::size_t size, ScanStop to) {
  return scan_words<masks_avx2, Bytes32>(scan, bytes, size, to);
}

std::size_t scan_sse2(LineScan& scan, const char* bytes, std::size_t size, ScanStop to) {
  return scan_words<masks_sse2, Bytes16>(scan, bytes, size, to);
}

#if !defined(LINEPIK_SCAN_SSE2)
// AVX2 with POPCNT and BMI, and the system keeping the 256-bit registers
// (XCR0's SSE and AVX bits): two CPUID instructions, asked only when a
// scan first runs. The compiler's own feature test asks for every feature
// at start-up, and in a virtual machine each CPUID costs microseconds.
// A processor with AVX and XSAVE has leaf 13 (XSAVE's), so leaf 7 is there.
[[gnu::target("xsave")]] bool processor_has_avx2() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  __asm__("cpuid" : "=a"(eax), "=b"(ebx), "=c"(ecx), "=d"(edx) : "a"(1), "c"(0));
  constexpr unsigned popcnt = 1u << 23, osxsave = 1u << 27, avx = 1u << 28;
  if ((ecx & (popcnt | osxsave | avx)) != (popcnt | osxsave | avx)) return false;
  if ((__builtin_ia32_xgetbv(0) & 6) != 6) return false;
  __asm__("cpuid" : "=a"(eax), "=b"(ebx), "=c"(ecx), "=d"(edx) : "a"(7), "c"(0));
  constexpr unsigned bmi = 1u << 3, avx2 = 1u << 5;
  return (ebx & (bmi | avx2)) == (bmi | avx2);
}
#endif

std::size_t scan(LineScan& scan, std::string_view bytes, ScanStop to) {
#if defined(LINEPIK_SCAN_SSE2)
  constexpr bool avx2 = false;
#else
  static const bool avx2 = processor_has_avx2();
#endif
  return avx2 ? scan_avx2(scan, bytes.data(), bytes.size(), to) : scan_sse2(scan, bytes.data(), bytes.size(), to);
}
#else
// Lanes of all ones or zeros as bits, lane 0 lowest: the top bit of each
// byte gathered by one multiplication, which no carry disturbs.
std::uint64_t lane_bits(Bytes16 lanes) {
  std::uint64_t halves[2];
  std::memcpy(halves, &lanes, sizeof halves);
  std::uint64_t bits = 0;
  for (int half = 0; half < 2; ++half) {
    std::uint64_t word = halves[half];
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    bits |= ((word & 0x8080808080808080u) * 0x0002040810204081u) >> 56 << (8 * half);
  }
  return bits;
}

[[gnu::always_inline]] inline ByteMasks masks_portable(const char* bytes) {
  ByteMasks m;
  for (std::size_t i = 0; i < word_size; i += sizeof(Bytes16)) {
    Bytes16 v;
    std::memcpy(&v, bytes + i, sizeof v);
    m.cr |= lane_bits(reinterpret_cast<Bytes16>(v == '\r')) << i;
    m.lf |= lane_bits(reinterpret_cast<Bytes16>(v == '\n')) << i;
    m.nul |= lane_bits(reinterpret_cast<Bytes16>(v == 0)) << i;
    m.space |= lane_bits(reinterpret_cast<Bytes16>(v == ' ')) << i;
  }
  return m;
}

std::size_t scan(LineScan& scan, std::string_view bytes, ScanStop to) {
  return scan_words<masks_portable, Bytes16>(scan, bytes.data(), bytes.size(), to);
}
#endif

}  // namespace

void scan_lines(LineScan& scan, std::string_view bytes) { linepik::scan(scan, bytes, {}); }

std::size_t scan_to_line_end(LineScan& scan, std::string_view bytes, std::int64_t lines) {
  if (scan.lines_ended >= lines) return 0;
  return linepik::scan(scan, bytes, {lines, nullptr});
}

std::size_t collect_line(LineScan& scan, std::string_view bytes, Text& line) {
  return linepik::scan(scan, bytes, {-1, &line});
}

void append_piece(LineTotal& total, const LineScan& piece) {
  total.lone_lf = total.lone_lf || piece.lone_lf;
  const LineSoFar& head = piece.lines_ended > 0 ? piece.first : piece.open;
  total.open.length += head.length;
  if (total.open.length > max_line_length) too_long();
  total.open.blank = total.open.blank && head.blank;
  total.open.begun = total.open.begun || head.begun;
  if (piece.lines_ended == 0) return;
  const auto note = [&](std::int64_t line) {
    if (total.first_blank == 0 && line <= choosable_lines) total.first_blank = static_cast<std::int16_t>(line);
  };
  if (total.open.blank) note(total.lines_ended + 1);
  if (piece.first_blank != 0) note(total.lines_ended + piece.first_blank);
  total.lines_ended += piece.lines_ended;
  total.open = piece.open;
}

LineCount line_count_of(const LineTotal& total) {
  LineCount count;
  std::int64_t lines = total.lines_ended;
  if (total.open.begun) {
    ++lines;
    if (total.open.blank && total.first_blank == 0 && lines <= choosable_lines) {
      count.first_blank = static_cast<std::int16_t>(lines);
    }
  }
  if (count.first_blank == 0) count.first_blank = total.first_blank;
  count.lines = static_cast<std::int16_t>(lines < INT16_MAX ? lines : INT16_MAX);
  count.lone_lf = total.lone_lf;
  return count;
}

}  // namespace linepik
