#pragma once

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

// Seconds since midnight in single precision, in steps of hundredths.
float clock_time(const TimeOfDay& time);

// The top 16-bit word of the time's double bit pattern XOR the word below it.
std::uint16_t seed_word(float time);

// Puts the seed word of `time` into bits 8 to 23 of the state.
void reseed(RandomGenerator& generator, float time);

// Advances the state one step. The fraction is the returned state / 2^24.
std::uint32_t next_fraction(RandomGenerator& generator);

// nearest_int(scale * fraction) for the fraction of `state`, in exact arithmetic.
std::int16_t scale_fraction(std::uint32_t state, std::int64_t scale);

// One attempt of the draw: the clock read and the generator reseeded before
// each of its two draws, an offset of 0 to 10 and a raw number of 0 to
// 1,000. The candidate is the raw number less the offset.
int draw_candidate(RandomGenerator& generator, Clock& clock);

// A line number from 1 to the smaller of line_count and 1,000: an offset of
// 0 to 10 taken from a raw number of 0 to 1,000, drawn again until it fits.
// Throws StageError for a line_count below 1, where no draw could fit.
std::int16_t choose_line_number(RandomGenerator& generator, Clock& clock, std::int16_t line_count);

// What a run's draw gives when the clock stands still at `time` for the
// whole draw: every attempt then depends only on the low 8 bits of the
// state, which run through a cycle of 256 steps, two an attempt. The line
// number when an attempt in that cycle fits; nullopt when none does, and
// the draw would go on until the clock moves.
std::optional<std::int16_t> draw_at_standing_clock(const TimeOfDay& time, std::int16_t line_count);

}  // namespace linepik
