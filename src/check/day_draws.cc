#include "check/day_draws.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "choice/random_generator.h"

namespace linepik {
namespace {

// Stands still at each time of day until slept on, then shows the next
// hundredth: the run's draw at a clock that moves on the moment it waits.
class SteppingClock final : public Clock {
public:
  explicit SteppingClock(const TimeOfDay &start)
      : now_(hundredths_of_day(start)) {}
  TimeOfDay time_of_day() override { return time_at(now_); }
  std::chrono::milliseconds sleep_briefly() override {
    now_ = (now_ + 1) % hundredths_per_day;
    ++sleeps;
    return std::chrono::milliseconds(10);
  }
  int sleeps = 0;

private:
  int now_;
};

// The draws at a standing clock of runs that waited so many hundredths,
// each drawn once. A hundredth that fits no draw leaves the low bits of
// the state as the run's attempts turned them, whatever the time: so after
// the same number of waits a run's state is the same, and its draw at a
// time depends on the time through its seed word alone.
class StandingDraws {
public:
  explicit StandingDraws(std::int16_t line_count) : line_count_(line_count) {}

  // The line drawn at `hundredths` after `waits` hundredths that fitted
  // no draw; 0 when this one fits none either.
  std::int16_t at(int hundredths, std::size_t waits) {
    if (by_seed_.size() <= waits)
      by_seed_.resize(waits + 1);
    std::vector<std::int16_t> &draws = by_seed_[waits];
    if (draws.empty())
      draws.assign(1 << 16, not_drawn);
    const TimeOfDay time = time_at(hundredths % hundredths_per_day);
    std::int16_t &drawn = draws[seed_word(clock_time(time))];
    if (drawn == not_drawn) {
      RandomGenerator generator;
      generator.state = low_bits_[waits]; // the reseed gives the rest
      drawn = draw_at_standing_clock(generator, time, line_count_).value_or(0);
      if (drawn == 0 && low_bits_.size() == waits + 1)
        low_bits_.push_back(generator.state & 0xff);
    }
    return drawn;
  }

private:
  static constexpr std::int16_t not_drawn = -1;
  std::int16_t line_count_;
  std::vector<std::uint32_t> low_bits_{RandomGenerator{}.state &
                                       0xff};      // by waits
  std::vector<std::vector<std::int16_t>> by_seed_; // by waits
};

} // namespace

TimeOfDay time_at(int hundredths) {
  return {hundredths / 360000, hundredths / 6000 % 60, hundredths / 100 % 60,
          hundredths % 100};
}

StartDraw draw_from(const TimeOfDay &start, std::int16_t line_count) {
  RandomGenerator generator; // as a run starts
  SteppingClock clock(start);
  const std::int16_t line = choose_line_number(generator, clock, line_count);
  return {line, clock.sleeps};
}

std::size_t StartsDrawing::distinct_lines() const {
  return static_cast<std::size_t>(std::count_if(
      by_line.begin(), by_line.end(), [](std::size_t n) { return n > 0; }));
}

StartsDrawing draws_between(const TimeOfDay &from, const TimeOfDay &to,
                            std::int16_t line_count) {
  StartsDrawing drawing;
  drawing.by_line.assign(
      static_cast<std::size_t>(std::max<std::int16_t>(line_count, 0)) + 1, 0);
  if (line_count < 1)
    return drawing;
  StandingDraws draws(line_count);
  for (int start = hundredths_of_day(from); start <= hundredths_of_day(to);
       ++start) {
    ++drawing.starts;
    std::size_t waits = 0;
    std::int16_t line = 0;
    while ((line = draws.at(start + static_cast<int>(waits), waits)) == 0 &&
           waits < hundredths_per_day)
      ++waits;
    if (waits > 0)
      ++drawing.waited;
    ++drawing.by_line[static_cast<std::size_t>(line)];
  }
  drawing.by_line[0] = 0; // no line
  return drawing;
}

StartsDrawing draws_of_the_day(std::int16_t line_count) {
  return draws_between(time_at(0), time_at(hundredths_per_day - 1), line_count);
}

} // namespace linepik
