#include "choice/random_generator.h"

#include <bit>
#include <string>
#include <bitset>
#include <chrono>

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

std::uint32_t advance_state(RandomGenerator& generator) {
  generator.state = static_cast<std::uint32_t>((std::uint64_t{generator.state} * 0xFD43FD + 0xC39EC3) % generator_modulus);
  return generator.state;
}

std::int16_t scale_fraction(std::uint32_t state, std::int64_t scale) {
  return nearest_int(scale * state, generator_modulus);
}

bool candidate_fits(int candidate, std::int16_t line_count) { return candidate >= 1 && candidate <= line_count; }

Attempt draw_attempt(RandomGenerator& generator, Clock& clock) {
  Attempt attempt;
  const TimeOfDay first = clock.time_of_day();
  attempt.first_read = hundredths_of_day(first);
  reseed(generator, clock_time(first));
  const std::int16_t offset = scale_fraction(advance_state(generator), 10);
  const TimeOfDay second = clock.time_of_day();
  attempt.second_read = hundredths_of_day(second);
  reseed(generator, clock_time(second));
  const std::int16_t raw_number = scale_fraction(advance_state(generator), 1000);
  attempt.candidate = raw_number - offset;
  return attempt;
}

namespace {

// The low bits that attempts at one time value started from. An attempt
// whose reads differ was made while the clock moved: it repeats nothing,
// and the attempts after it are at a time not seen yet.
class AttemptsAtOneTime {
 public:
  // Notes an attempt that did not fit, made from `state`; true when it
  // repeats one made at the same time value, so that every attempt after it
  // would too until the clock moves on.
  bool repeats(std::uint32_t state, const Attempt& attempt) {
    if (attempt.first_read != attempt.second_read) {
      time_ = no_time;
      return false;
    }
    if (time_ != attempt.first_read) {
      time_ = attempt.first_read;
      seen_.reset();
    }
    const std::size_t low_bits = state & 0xff;
    if (seen_[low_bits]) return true;
    seen_[low_bits] = true;
    return false;
  }
  // The time value, as hundredths of the day, of the attempt that repeated.
  int time() const { return time_; }

 private:
  static constexpr int no_time = -1;
  int time_ = no_time;
  std::bitset<256> seen_;
};

// Sleeps between reads, rather than spin, until the clock shows a time
// other than `standing`. The bound is counted in what the clock slept: a
// clock that stands still, or is faked to, stops nothing else from counting.
void wait_for_clock_to_move_on(Clock& clock, int standing) {
  std::chrono::milliseconds slept{0};
  while (hundredths_of_day(clock.time_of_day()) == standing) {
    if (slept >= clock_wait_bound) {
      throw StageError("the system clock stood still for " + std::to_string(clock_wait_bound.count()) + " s" +
                       ", so no line could be drawn: check that the clock runs (its time source, or the clock "
                       "of the virtual machine or container)");
    }
    slept += clock.sleep_briefly();
  }
}

// Attempts until one fits; nullopt once one repeats, at attempts.time().
std::optional<std::int16_t> draw_until_repeat(RandomGenerator& generator, Clock& clock, std::int16_t line_count,
                                              AttemptsAtOneTime& attempts) {
  while (true) {
    const std::uint32_t state = generator.state;
    const Attempt attempt = draw_attempt(generator, clock);
    if (candidate_fits(attempt.candidate, line_count)) return static_cast<std::int16_t>(attempt.candidate);
    if (attempts.repeats(state, attempt)) return std::nullopt;
  }
}

class StandingClock final : public Clock {
 public:
  explicit StandingClock(const TimeOfDay& time) : time_(time) {}
  TimeOfDay time_of_day() override { return time_; }
  // Never asked: the draw at a standing clock ends where a run would wait.
  std::chrono::milliseconds sleep_briefly() override { return clock_wait_bound; }

 private:
  TimeOfDay time_;
};

}  // namespace

std::int16_t choose_line_number(RandomGenerator& generator, Clock& clock, std::int16_t line_count) {
  if (line_count < 1) throw StageError("data file holds no line");
  AttemptsAtOneTime attempts;
  while (true) {
    if (const auto line = draw_until_repeat(generator, clock, line_count, attempts)) return *line;
    wait_for_clock_to_move_on(clock, attempts.time());
  }
}

std::optional<std::int16_t> draw_at_standing_clock(const TimeOfDay& time, std::int16_t line_count) {
  RandomGenerator generator;  // as a run starts
  return draw_at_standing_clock(generator, time, line_count);
}

std::optional<std::int16_t> draw_at_standing_clock(RandomGenerator& generator, const TimeOfDay& time,
                                                   std::int16_t line_count) {
  StandingClock clock(time);
  AttemptsAtOneTime attempts;
  return draw_until_repeat(generator, clock, line_count, attempts);
}

}  // namespace linepik
