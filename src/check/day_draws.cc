#include "check/day_draws.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "choice/random_generator.h"

namespace linepik {
namespace {

// What a sleep of the stepping clock says it took, and so the waits a
// draw has before its sleeps reach the bound and it fails, as a run's
// does. No start of the day waits for more than 319 (a one-line file;
// more lines fit sooner).
constexpr std::chrono::milliseconds stepping_sleep{10};
constexpr std::size_t waits_within_bound = clock_wait_bound / stepping_sleep;

// Stands still at each time of day until slept on, then shows the next
// hundredth: the run's draw at a clock that moves on the moment it waits.
class SteppingClock final : public Clock {
 public:
  explicit SteppingClock(const TimeOfDay& start) : now_(hundredths_of_day(start)) {}
  TimeOfDay time_of_day() override { return time_at(now_); }
  std::chrono::milliseconds sleep_briefly() override {
    now_ = (now_ + 1) % hundredths_per_day;
    ++sleeps;
    return stepping_sleep;
  }
  int sleeps = 0;

 private:
  int now_;
};

// The draws at a standing clock of runs that waited so many hundredths.
// At a standing clock a run's attempts go round a cycle of 128, fixed by
// the time's seed word, until one fits or one repeats; where in the cycle
// a run begins is fixed by the low bits of its state. A hundredth that
// fits no draw leaves those bits as the run's attempts turned them,
// whatever the time, so after the same number of waits every run begins
// at the same place. Each seed word's cycle is drawn once.
class StandingDraws {
 public:
  explicit StandingDraws(std::int16_t line_count) : line_count_(line_count) {}

  // The line drawn at `hundredths` after `waits` hundredths that fitted
  // no draw; 0 when this one fits none either.
  // `seed` is the seed word of that hundredth's time.
  std::int16_t at(int hundredths, std::uint16_t seed, std::size_t waits) {
    if (by_waits_.size() <= waits) by_waits_.resize(waits + 1);
    std::vector<std::int16_t>& draws = by_waits_[waits];
    if (draws.empty()) draws.assign(1 << 16, not_drawn);
    std::int16_t& line = draws[seed];
    if (line != not_drawn) return line;
    const TimeOfDay time = time_at(hundredths % hundredths_per_day);
    // Most runs draw at their first hundredth: the run's own draw, which
    // ends at the first attempt that fits.
    line = waits == 0 ? draw_at_standing_clock(time, line_count_).value_or(0) : cycle(time)[places_.at(waits)];
    if (line == 0 && places_.size() == waits + 1) {
      // Where a run begins after one more wait: where the run's own draw
      // leaves the state after this hundredth, which fitted none.
      RandomGenerator generator;
      generator.state = low_bits_.back();  // the reseed gives the rest
      draw_at_standing_clock(generator, time, line_count_);
      low_bits_.push_back(generator.state & 0xff);
      places_.push_back(place_by_low_bits_[generator.state & 0xff]);
    }
    return line;
  }

 private:
  static constexpr std::size_t cycle_length = 128;

  // For each place in the time's cycle, the line of the first attempt from
  // there on, round the cycle, that fits; 0 when none does.
  const std::vector<std::int16_t>& cycle(const TimeOfDay& time) {
    std::vector<std::int16_t>& fits_from = by_seed_[seed_word(clock_time(time))];
    if (!fits_from.empty()) return fits_from;
    SteppingClock clock(time);  // never slept on: it stands
    RandomGenerator generator;  // as a run starts
    std::array<std::int16_t, cycle_length> fitting{};
    for (std::size_t place = 0; place < cycle_length; ++place) {
      place_by_low_bits_[generator.state & 0xff] = place;
      const Attempt attempt = draw_attempt(generator, clock);
      if (candidate_fits(attempt.candidate, line_count_)) fitting[place] = static_cast<std::int16_t>(attempt.candidate);
    }
    fits_from.assign(cycle_length, 0);
    std::int16_t next = 0;
    for (std::size_t k = 2 * cycle_length; k-- > 0;) {
      if (fitting[k % cycle_length] != 0) next = fitting[k % cycle_length];
      if (k < cycle_length) fits_from[k] = next;
    }
    return fits_from;
  }

  static constexpr std::int16_t not_drawn = -1;
  std::int16_t line_count_;
  std::vector<std::vector<std::int16_t>> by_waits_;  // each by seed word
  std::vector<std::vector<std::int16_t>> by_seed_ = std::vector<std::vector<std::int16_t>>(1 << 16);
  std::array<std::size_t, 256> place_by_low_bits_{};
  std::vector<std::uint32_t> low_bits_{RandomGenerator{}.state & 0xff};  // by waits
  std::vector<std::size_t> places_{0};                                   // by waits
};

}  // namespace

StartDraw draw_from(const TimeOfDay& start, std::int16_t line_count) {
  RandomGenerator generator;  // as a run starts
  SteppingClock clock(start);
  const std::int16_t line = choose_line_number(generator, clock, line_count);
  return {line, clock.sleeps};
}

std::size_t StartsDrawing::distinct_lines() const {
  return static_cast<std::size_t>(std::count_if(by_line.begin(), by_line.end(), [](std::size_t n) { return n > 0; }));
}

namespace {

// The starts from `first` to `last` (hundredths of the day, `last` up to
// a day further), counted into `drawing`.
void count_starts(StandingDraws& draws, int first, int last, StartsDrawing& drawing) {
  // The seed words of the starts and of a few hundredths after them, where
  // most waits end, worked out once for the many that meet each.
  constexpr int waits_seen = 1000;
  std::vector<std::uint16_t> seeds(static_cast<std::size_t>(last - first + 1 + waits_seen));
  for (std::size_t k = 0; k < seeds.size(); ++k) {
    seeds[k] = seed_word(clock_time(time_at((first + static_cast<int>(k)) % hundredths_per_day)));
  }
  const auto seed_at = [&](int hundredths) {
    const auto k = static_cast<std::size_t>(hundredths - first);
    return k < seeds.size() ? seeds[k] : seed_word(clock_time(time_at(hundredths % hundredths_per_day)));
  };
  for (int start = first; start <= last; ++start) {
    ++drawing.starts;
    std::size_t waits = 0;
    std::int16_t line = 0;
    while (waits <= waits_within_bound) {
      const int hundredths = start + static_cast<int>(waits);
      if ((line = draws.at(hundredths, seed_at(hundredths), waits)) != 0) break;
      ++waits;
    }
    if (waits > 0) ++drawing.waited;
    ++drawing.by_line[static_cast<std::size_t>(line)];
  }
}

}  // namespace

StartsDrawing draws_in_windows(const std::vector<StartWindow>& windows, std::int16_t line_count) {
  StartsDrawing drawing;
  drawing.by_line.assign(static_cast<std::size_t>(std::max<std::int16_t>(line_count, 0)) + 1, 0);
  if (line_count < 1) return drawing;
  StandingDraws draws(line_count);
  for (const StartWindow& window : windows) {
    const int first = window.first % hundredths_per_day;
    count_starts(draws, first, first + std::min(window.length, hundredths_per_day) - 1, drawing);
  }
  drawing.by_line[0] = 0;  // no line
  return drawing;
}

StartsDrawing draws_between(const TimeOfDay& from, const TimeOfDay& to, std::int16_t line_count) {
  const int first = hundredths_of_day(from);
  return draws_in_windows({{first, hundredths_of_day(to) - first + 1}}, line_count);
}

StartsDrawing draws_of_the_day(std::int16_t line_count) {
  return draws_between(time_at(0), time_at(hundredths_per_day - 1), line_count);
}

}  // namespace linepik
