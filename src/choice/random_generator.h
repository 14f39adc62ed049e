#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/platform.h"

namespace linepik {

// A 24-bit linear congruential generator, reseeded from the time of day
// before every draw. Every run starts from the same state, so runs differ
// through the clock alone.
struct RandomGenerator {
  std::uint32_t state = 0x050000;
};

inline constexpr std::uint32_t generator_modulus = 1u << 24;

// How long a draw sleeps in all, waiting for the clock to move on or to
// show reads that give an attempt not made yet, before the run counts as
// failed.
inline constexpr std::chrono::seconds clock_wait_bound{10};

// The most pairs of reads a draw attempts at before the run counts as
// failed. Each pair met for the first time is a fresh draw, and about one
// in a thousand fits a one-line file; a draw whose clock moves on waits
// before it meets two a hundredth. Only a clock that jumps about could
// give this many and no line.
inline constexpr std::size_t clock_pairs_bound = std::size_t{1} << 16;

// Seconds since midnight in single precision, in steps of hundredths.
float clock_time(const TimeOfDay& time);

// The top 16-bit word of the time's double bit pattern XOR the word below it.
std::uint16_t seed_word(float time);

// Puts the seed word of `time` into bits 8 to 23 of the state.
void reseed(RandomGenerator& generator, float time);

// Advances the generator one step and returns its new state; the fraction
// drawn is that state / 2^24 (see scale_fraction).
std::uint32_t advance_state(RandomGenerator& generator);

// nearest_int(scale * fraction) for the fraction of `state`, in exact arithmetic.
std::int16_t scale_fraction(std::uint32_t state, std::int64_t scale);

// One attempt of the draw: the clock read and the generator reseeded before
// each of its two draws, an offset of 0 to 10 and a raw number of 0 to
// 1,000. The candidate is the raw number less the offset; the two reads are
// kept as hundredths of the day.
struct Attempt {
  int candidate = 0;
  int first_read = 0;
  int second_read = 0;
};
Attempt draw_attempt(RandomGenerator& generator, Clock& clock);

// Whether an attempt's candidate is a line number of the file.
bool candidate_fits(int candidate, std::int16_t line_count);

// A line number from 1 to the smaller of line_count and 1,000: an offset of
// 0 to 10 taken from a raw number of 0 to 1,000, drawn again until it fits.
// An attempt depends only on its two reads and the low 8 bits of the
// state, which run through a cycle of 256 steps, two an attempt. Once an
// attempt at a standing time repeats one made there (the 129th at a clock
// that stands still), the draw sleeps between reads of the clock until it
// shows another time, then goes on drawing; an attempt that repeats one
// made anywhere else in the draw sleeps once, and the draw goes on. No
// sleep adds a read, so a clock that stands, moves on or is set back and
// forth draws the line its reads alone give. A clock whose sleep moves it
// on one hundredth gives what a run does when its clock moves on the
// moment the draw waits.
// Throws StageError for a line_count below 1, where no draw could fit;
// when the draw's sleeps come to clock_wait_bound in all; and when it has
// attempted at more than clock_pairs_bound pairs of reads.
std::int16_t choose_line_number(RandomGenerator& generator, Clock& clock, std::int16_t line_count);

// What a run's draw gives when the clock stands still at `time` for the
// whole draw: the line number when an attempt in the cycle fits; nullopt
// when none does, and the draw would wait for the clock to move on.
std::optional<std::int16_t> draw_at_standing_clock(const TimeOfDay& time, std::int16_t line_count);

// The same from the generator's state as it is, which it leaves where a
// run's is when the run begins to wait: a run that waited draws on from
// there at the clock's next time.
std::optional<std::int16_t> draw_at_standing_clock(RandomGenerator& generator, const TimeOfDay& time,
                                                   std::int16_t line_count);

}  // namespace linepik
