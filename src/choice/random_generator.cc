#include "choice/random_generator.h"

#include <algorithm>
#include <bit>
#include <bitset>
#include <chrono>
#include <string>
#include <unordered_map>
#include <unordered_set>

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

// What the draw has met. An attempt depends only on its two reads and the
// low 8 bits of the state it starts from, so one that meets both again,
// at any point of the draw, repeats an attempt that did not fit; and only
// a time of day the draw has not read yet can give it anything new. The
// reads attempted at last are kept apart: a clock that stands still, or
// moves on, costs the draw no search and no memory.
class DrawHistory {
 public:
  // Notes an attempt that did not fit, made from `state`; true when the
  // draw made it before.
  bool repeats(std::uint32_t state, const Attempt& attempt) {
    if (attempt.first_read != first_ || attempt.second_read != second_) {
      if (first_ != no_time) {
        earlier_[key(first_, second_)] = low_bits_;
        times_.insert(first_);
        times_.insert(second_);
      }
      first_ = attempt.first_read;
      second_ = attempt.second_read;
      const auto earlier = earlier_.find(key(first_, second_));
      low_bits_ = earlier == earlier_.end() ? std::bitset<256>{} : earlier->second;
    }
    const std::size_t low_bits = state & 0xff;
    if (low_bits_[low_bits]) return true;
    low_bits_[low_bits] = true;
    return false;
  }

  // The pairs of reads attempted at.
  std::size_t pairs() const { return earlier_.size() + (first_ == no_time ? 0 : 1); }

  // Notes a read; true when the draw had not read that time before.
  bool new_time(int hundredths) {
    return hundredths != first_ && hundredths != second_ && times_.insert(hundredths).second;
  }

 private:
  static std::uint64_t key(int first, int second) {
    return (std::uint64_t{static_cast<std::uint32_t>(first)} << 32) | static_cast<std::uint32_t>(second);
  }
  static constexpr int no_time = -1;
  int first_ = no_time;  // the reads attempted at last
  int second_ = no_time;
  std::bitset<256> low_bits_;  // the low bits attempted from at them
  std::unordered_map<std::uint64_t, std::bitset<256>> earlier_;
  std::unordered_set<int> times_;  // read, the last two aside
};

std::string clock_fault(const std::string& what) {
  return what + ", so no line could be drawn: check that the clock runs (its time source, or the clock of the "
                "virtual machine or container)";
}

// Sleeps between reads, rather than spin, until the clock shows a time the
// draw has not read. What it sleeps counts against the bound over every
// wait of the draw, and is what the clock says it slept: a clock that
// stands still, or is faked to, stops nothing else from counting. A sleep
// counts a millisecond at least, so that one said to take no time ends too.
void wait_for_a_new_time(Clock& clock, DrawHistory& history, std::chrono::milliseconds& slept) {
  while (!history.new_time(hundredths_of_day(clock.time_of_day()))) {
    if (slept >= clock_wait_bound) {
      throw StageError(clock_fault("the system clock stood still or went back for " +
                                   std::to_string(clock_wait_bound.count()) + " s"));
    }
    slept += std::max(clock.sleep_briefly(), std::chrono::milliseconds(1));
  }
}

// Attempts until one fits; nullopt once one repeats.
std::optional<std::int16_t> draw_until_repeat(RandomGenerator& generator, Clock& clock, std::int16_t line_count,
                                              DrawHistory& history) {
  while (true) {
    const std::uint32_t state = generator.state;
    const Attempt attempt = draw_attempt(generator, clock);
    if (candidate_fits(attempt.candidate, line_count)) return static_cast<std::int16_t>(attempt.candidate);
    if (history.repeats(state, attempt)) return std::nullopt;
    if (history.pairs() > clock_pairs_bound) {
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
  DrawHistory history;
  std::chrono::milliseconds slept{0};
  while (true) {
    if (const auto line = draw_until_repeat(generator, clock, line_count, history)) return *line;
    wait_for_a_new_time(clock, history, slept);
  }
}

std::optional<std::int16_t> draw_at_standing_clock(const TimeOfDay& time, std::int16_t line_count) {
  RandomGenerator generator;  // as a run starts
  return draw_at_standing_clock(generator, time, line_count);
}

std::optional<std::int16_t> draw_at_standing_clock(RandomGenerator& generator, const TimeOfDay& time,
                                                   std::int16_t line_count) {
  StandingClock clock(time);
  DrawHistory history;
  return draw_until_repeat(generator, clock, line_count, history);
}

}  // namespace linepik
