#include "choice/random_generator.h"

#include <bit>

#include "common/failure.h"
#include "common/nearest_int.h"

namespace linepik {

float clock_time(const TimeOfDay& time) {
  const int hundredths = hundredths_of_day(time);
  // Below 2^24, so the conversion is exact; the division rounds once, to even.
  return static_cast<float>(hundredths) / 100.0f;
}

std::uint16_t seed_word(float time) {
  const auto pattern = std::bit_cast<std::uint64_t>(static_cast<double>(time));
  return static_cast<std::uint16_t>((pattern >> 48) ^ (pattern >> 32));
}

void reseed(RandomGenerator& generator, float time) {
  generator.state = (std::uint32_t{seed_word(time)} << 8) | (generator.state & 0xff);
}

std::uint32_t next_fraction(RandomGenerator& generator) {
  generator.state = static_cast<std::uint32_t>((std::uint64_t{generator.state} * 0xFD43FD + 0xC39EC3) % generator_modulus);
  return generator.state;
}

std::int16_t scale_fraction(std::uint32_t state, std::int64_t scale) {
  return nearest_int(scale * state, generator_modulus);
}

int draw_candidate(RandomGenerator& generator, Clock& clock) {
  reseed(generator, clock_time(clock.time_of_day()));
  const std::int16_t offset = scale_fraction(next_fraction(generator), 10);
  reseed(generator, clock_time(clock.time_of_day()));
  const std::int16_t raw_number = scale_fraction(next_fraction(generator), 1000);
  return raw_number - offset;
}

namespace {

bool fits(int candidate, std::int16_t line_count) { return candidate >= 1 && candidate <= line_count; }

class StandingClock final : public Clock {
 public:
  explicit StandingClock(const TimeOfDay& time) : time_(time) {}
  TimeOfDay time_of_day() override { return time_; }

 private:
  TimeOfDay time_;
};

}  // namespace

std::int16_t choose_line_number(RandomGenerator& generator, Clock& clock, std::int16_t line_count) {
  if (line_count < 1) throw StageError("data file holds no line");
  while (true) {
    const int candidate = draw_candidate(generator, clock);
    if (fits(candidate, line_count)) return static_cast<std::int16_t>(candidate);
  }
}

std::optional<std::int16_t> draw_at_standing_clock(const TimeOfDay& time, std::int16_t line_count) {
  StandingClock clock(time);
  RandomGenerator generator;  // as a run starts
  // An attempt that starts from low bits seen before repeats a whole cycle
  // of attempts, none of which fitted.
  bool seen[256] = {};
  while (!seen[generator.state & 0xff]) {
    seen[generator.state & 0xff] = true;
    const int candidate = draw_candidate(generator, clock);
    if (fits(candidate, line_count)) return static_cast<std::int16_t>(candidate);
  }
  return std::nullopt;
}

}  // namespace linepik
