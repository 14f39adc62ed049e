#include "choice/random_generator.h"

#include <algorithm>
#include <bit>
#include <bitset>
#include <chrono>
#include <string>
#include <unordered_map>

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

// The low bits that attempts at one standing time value started from. An
// attempt whose reads differ was made while the clock moved: it repeats
// nothing here, and the attempts after it are at a time not seen yet.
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

// Every pair of reads the draw attempted at, with the low bits it started
// from there. An attempt depends on nothing else, so one met again, at any
// point of the draw, is one that did not fit: a clock set back and forth
// can only repeat the draw, never end it.
class AttemptsMet {
 public:
  // Notes an attempt that did not fit, made from `state`; true when the
  // draw made it before.
  bool repeats(std::uint32_t state, const Attempt& attempt) {
    const std::uint64_t pair = (std::uint64_t{static_cast<std::uint32_t>(attempt.first_read)} << 32) |
                               static_cast<std::uint32_t>(attempt.second_read);
    std::bitset<256>& low_bits = met_[pair];
    const std::size_t bits = state & 0xff;
    if (low_bits[bits]) return true;
    low_bits[bits] = true;
    return false;
  }
  std::size_t pairs() const { return met_.size(); }

 private:
  std::unordered_map<std::uint64_t, std::bitset<256>> met_;
};

std::string clock_fault(const std::string& what) {
  return what + ", so no line could be drawn: check that the clock runs (its time source, or the clock of the "
                "virtual machine or container)";
}

// What the draw has slept in all: every sleep of every wait counts against
// one bound, as what the clock says it slept (a clock that stands still, or
// is faked to, stops nothing else from counting), a millisecond at least,
// so that a sleep said to take no time ends the draw too.
class SleepBudget {
 public:
  void sleep(Clock& clock) {
    if (slept_ >= clock_wait_bound) {
      throw StageError(clock_fault("the system clock stood still or went back for " +
                                   std::to_string(clock_wait_bound.count()) + " s"));
    }
    slept_ += std::max(clock.sleep_briefly(), std::chrono::milliseconds(1));
  }

 private:
  std::chrono::milliseconds slept_{0};
};

// Sleeps between reads, rather than spin, until the clock shows a time
// other than `standing`; once at least, so that a clock that shows another
// time for one read only, then stands again, cannot keep the draw from
// its bound.
void wait_for_clock_to_move_on(Clock& clock, int standing, SleepBudget& budget) {
  bool slept = false;
  while (hundredths_of_day(clock.time_of_day()) == standing) {
    budget.sleep(clock);
    slept = true;
  }
  if (!slept) budget.sleep(clock);
}

// Attempts until one fits; nullopt once one repeats at a standing time, at
// attempts.time(). An attempt met before at moving reads sleeps once, and
// the draw goes on: no read is added, so a clock that then moves on, or
// stands, draws as the attempts alone give.
std::optional<std::int16_t> draw_until_repeat(RandomGenerator& generator, Clock& clock, std::int16_t line_count,
                                              AttemptsAtOneTime& attempts, AttemptsMet& met, SleepBudget& budget) {
  while (true) {
    const std::uint32_t state = generator.state;
    const Attempt attempt = draw_attempt(generator, clock);
    if (candidate_fits(attempt.candidate, line_count)) return static_cast<std::int16_t>(attempt.candidate);
    if (attempts.repeats(state, attempt)) return std::nullopt;
    if (met.repeats(state, attempt)) {
      budget.sleep(clock);
    } else if (met.pairs() > clock_pairs_bound) {
      throw StageError(clock_fault("the system clock jumped about for " + std::to_string(clock_pairs_bound) +
                                   " pairs of reads"));
    }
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
  AttemptsMet met;
  SleepBudget budget;
  while (true) {
    if (const auto line = draw_until_repeat(generator, clock, line_count, attempts, met, budget)) return *line;
    wait_for_clock_to_move_on(clock, attempts.time(), budget);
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
  AttemptsMet met;
  SleepBudget budget;
  return draw_until_repeat(generator, clock, line_count, attempts, met, budget);
}

}  // namespace linepik
