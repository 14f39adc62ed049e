#include "choice/random_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <random>

#include "common/failure.h"
#include "support/fake_platform.h"

namespace linepik {
namespace {

FakeClock standing_clock(const TimeOfDay& time) {
  FakeClock clock;
  clock.times = {time};
  clock.stands_still = true;
  return clock;
}

constexpr const char* stood_still_or_went_back =
    "the system clock stood still or went back for 10 s, so no line could be drawn: check that the clock runs (its "
    "time source, or the clock of the virtual machine or container)";

// The draw as the rules alone give it, attempt after attempt with no wait:
// what every draw must still give while no attempt repeats.
std::int16_t draw_without_waiting(RandomGenerator& generator, Clock& clock, std::int16_t line_count) {
  while (true) {
    const int candidate = draw_attempt(generator, clock).candidate;
    if (candidate >= 1 && candidate <= line_count) return static_cast<std::int16_t>(candidate);
  }
}

TEST(RandomGenerator, SeedWordsOfKnownTimes) {
  struct Case { TimeOfDay time; std::uint16_t seed; };
  const Case cases[] = {
      {{12, 0, 0, 0}, 0x58E5}, {{0, 0, 1, 50}, 0x3FF8}, {{18, 12, 16, 0}, 0x40F0}, {{0, 0, 0, 0}, 0x0000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seed);
    EXPECT_EQ(c.seed, seed_word(clock_time(c.time)));
  }
}

TEST(RandomGenerator, TimeValueIsRoundedOnceInSinglePrecision) {
  EXPECT_EQ(43200.0f, clock_time({12, 0, 0, 0}));
  EXPECT_EQ(0.1f, clock_time({0, 0, 0, 10}));
  EXPECT_EQ(86399.99f, clock_time({23, 59, 59, 99}));
  // 1.18 rounded once is 0x1.2e147ap+0; the seconds plus the hundredths
  // rounded on their own, two single-precision steps, give the next float.
  EXPECT_EQ(0x1.2e147ap+0f, clock_time({0, 0, 1, 18}));
  EXPECT_NE(0x1.2e147ap+0f, 1.0f + 18.0f / 100.0f);
}

TEST(RandomGenerator, NoonGivesTheStatesOfADrawOfLine462) {
  RandomGenerator generator;
  EXPECT_EQ(0x050000u, generator.state);
  reseed(generator, 43200.0f);
  EXPECT_EQ(0x58E500u, generator.state);
  EXPECT_EQ(0x8CEFC3u, advance_state(generator));
  EXPECT_EQ(6, scale_fraction(generator.state, 10));
  reseed(generator, 43200.0f);
  EXPECT_EQ(0x77B97Au, advance_state(generator));
  EXPECT_EQ(468, scale_fraction(generator.state, 1000));
}

TEST(RandomGenerator, ExactHalvesGoToEven) {
  constexpr std::uint32_t sixteenth = 1u << 20;
  EXPECT_EQ(2, scale_fraction(4 * sixteenth, 10));   // 2.5
  EXPECT_EQ(8, scale_fraction(12 * sixteenth, 10));  // 7.5
  const int raw[] = {62, 188, 312, 438, 562, 688, 812, 938};
  for (std::uint32_t k = 1; k <= 15; k += 2) EXPECT_EQ(raw[k / 2], scale_fraction(k * sixteenth, 1000));
  EXPECT_EQ(10, scale_fraction(generator_modulus - 1, 10));
  EXPECT_EQ(1000, scale_fraction(generator_modulus - 1, 1000));
  EXPECT_EQ(0, scale_fraction(0, 1000));
}

TEST(RandomGenerator, LowByteRunsItsFullCycleFromZero) {
  RandomGenerator generator;
  std::vector<std::uint32_t> low;
  for (int step = 0; step < 256; ++step) {
    reseed(generator, 0.0f);  // only the low byte carries over
    low.push_back(advance_state(generator) & 0xff);
  }
  EXPECT_EQ((std::vector<std::uint32_t>{0xC3, 0x7A, 0x55}), std::vector<std::uint32_t>(low.begin(), low.begin() + 3));
  EXPECT_EQ(0x00u, low.back());  // the 256th step comes back to the start
  std::sort(low.begin(), low.end());
  EXPECT_EQ(low.end(), std::adjacent_find(low.begin(), low.end()));
}

TEST(ChooseLineNumber, NoonTwiceDrawsLine462AtTheFirstAttempt) {
  FakeClock clock;
  clock.times = {{12, 0, 0, 0}, {12, 0, 0, 0}};
  RandomGenerator generator;
  EXPECT_EQ(462, choose_line_number(generator, clock, 1000));
  EXPECT_EQ(2u, clock.reads);
}

TEST(ChooseLineNumber, StaysInRange) {
  for (const int count : {1, 2, 461, 5000, 32767}) {
    FakeClock clock;
    clock.times = {{12, 0, 0, 0}, {12, 0, 0, 0}};
    RandomGenerator generator;
    for (int run = 0; run < 50; ++run) {
      const int number = choose_line_number(generator, clock, static_cast<std::int16_t>(count));
      EXPECT_GE(number, 1);
      EXPECT_LE(number, std::min(count, 1000));
    }
  }
}

TEST(ChooseLineNumber, CountsOfAThousandOrMoreChooseAlike) {
  for (const int count : {1000, 1001, 32767}) {
    FakeClock clock;
    clock.times = {{3, 4, 5, 6}};
    RandomGenerator generator;
    FakeClock reference_clock;
    reference_clock.times = {{3, 4, 5, 6}};
    RandomGenerator reference;
    EXPECT_EQ(choose_line_number(reference, reference_clock, 1000),
              choose_line_number(generator, clock, static_cast<std::int16_t>(count)));
  }
}

TEST(ChooseLineNumber, NoLineToChooseFails) {
  FakeClock clock;
  RandomGenerator generator;
  EXPECT_THROW(choose_line_number(generator, clock, 0), StageError);
  EXPECT_EQ(0u, clock.reads);
}

// The standing-clock answer against the draw itself, with a clock that
// stands for longer than any cycle of attempts and only then moves on: a
// line found must be the one drawn, and "none" must mean the draw went on
// past the whole cycle.
TEST(DrawAtStandingClock, AgreesWithTheDrawWhileTheClockStands) {
  constexpr std::size_t standing_reads = 600;  // beyond 128 attempts of 2 reads
  int found = 0;
  int undetermined = 0;
  for (const std::int16_t line_count : {std::int16_t{1}, std::int16_t{3}, std::int16_t{12}, std::int16_t{1000}}) {
    for (int hundredths = 2160000; hundredths < 2160000 + 300; ++hundredths) {  // from 06:00:00.00
      const TimeOfDay time = time_at(hundredths);
      SCOPED_TRACE(std::to_string(line_count) + " lines at " + std::to_string(hundredths));
      FakeClock clock;
      clock.times.assign(standing_reads, time);
      RandomGenerator generator;
      const std::int16_t drawn = choose_line_number(generator, clock, line_count);
      const auto standing = draw_at_standing_clock(time, line_count);
      if (standing) {
        ++found;
        EXPECT_EQ(*standing, drawn);
        EXPECT_LE(clock.reads, 256u);
      } else {
        ++undetermined;
        EXPECT_GT(clock.reads, 256u) << "the draw ended while the clock stood";
      }
    }
  }
  // Both answers occur, or the comparison proves little.
  EXPECT_GT(found, 300);
  EXPECT_GT(undetermined, 0);
}

// At a clock that stands still the 129th attempt repeats the first; the
// draw then sleeps until the clock moves on and draws on from where the
// generator is, as if the clock had moved just after that attempt.
TEST(ChooseLineNumber, ARepeatWaitsUntilTheClockMovesOnThenDrawsOn) {
  struct Case {
    const char* what;
    std::int16_t line_count;
    int start;                        // hundredths of the day: no attempt there fits
    std::vector<std::size_t> sleeps;  // per wait, until the clock moves a hundredth on
  };
  const Case cases[] = {
      {"one line from 06:00:00.00, ten hundredths where none fits", 1, 2160000, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"12 lines from 06:00:00.16, two such hundredths", 12, 2160016, {3, 1}},
      {"3 lines from 06:00:00.08, the clock moving at the last sleep the bound allows over both waits", 3, 2160008,
       {999, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int waits = static_cast<int>(c.sleeps.size());
    for (int k = 0; k < waits; ++k) ASSERT_FALSE(draw_at_standing_clock(time_at(c.start + k), c.line_count));
    FakeClock clock = standing_clock(time_at(c.start));
    std::size_t wait = 0;
    std::size_t slept = 0;
    clock.on_sleep = [&] {
      if (wait < c.sleeps.size() && ++slept == c.sleeps[wait]) {
        ++wait;
        slept = 0;
        clock.times.push_back(time_at(c.start + static_cast<int>(wait)));
      }
    };
    RandomGenerator generator;
    const std::int16_t drawn = choose_line_number(generator, clock, c.line_count);

    // The same draw with no wait, its clock moving on right after each
    // 129th attempt: 258 reads at each hundredth where none fits.
    FakeClock moving;
    moving.times.clear();
    for (int k = 0; k < waits; ++k) moving.times.insert(moving.times.end(), 258, time_at(c.start + k));
    moving.times.push_back(time_at(c.start + waits));
    moving.stands_still = true;
    RandomGenerator reference;
    EXPECT_EQ(draw_without_waiting(reference, moving, c.line_count), drawn);
    EXPECT_EQ(reference.state, generator.state);
    EXPECT_EQ(c.sleeps.size(), wait) << "every wait ended as the clock moved";
    std::size_t sleeps = 0;
    for (const std::size_t n : c.sleeps) sleeps += n;
    EXPECT_EQ(sleeps, clock.sleeps) << "no sleep after the clock moved";
    EXPECT_EQ(moving.reads + sleeps + c.sleeps.size(), clock.reads) << "a read before each sleep, and one after";
  }
}

TEST(ChooseLineNumber, AClockThatStandsStillForTheBoundFailsTheDraw) {
  struct Case {
    std::chrono::milliseconds sleep_span;  // what each sleep says it took
    std::size_t sleeps;                    // until 10 s were slept
  };
  const Case cases[] = {{std::chrono::milliseconds(10), 1000},
                        {std::chrono::milliseconds(16), 625},
                        {std::chrono::milliseconds(7), 1429},
                        {std::chrono::milliseconds(3000), 4},
                        {std::chrono::milliseconds(0), 10000}};  // counted a millisecond each
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sleep_span.count());
    FakeClock clock = standing_clock({6, 0, 0, 0});  // no attempt there fits 1 line
    clock.sleep_span = c.sleep_span;
    RandomGenerator generator;
    try {
      choose_line_number(generator, clock, 1);
      ADD_FAILURE() << "a line was drawn at a clock that stands still";
    } catch (const StageError& error) {
      EXPECT_STREQ(stood_still_or_went_back, error.what());
    }
    EXPECT_EQ(c.sleeps, clock.sleeps);
    EXPECT_EQ(258 + c.sleeps + 1, clock.reads) << "129 attempts, then a read before each sleep and after the last";
  }
}

// Clocks that stand for up to 128 attempts, or move during an attempt,
// never make an attempt repeat: the draw is the one of the rules alone.
TEST(ChooseLineNumber, NoWaitWhileNoAttemptRepeats) {
  struct Case {
    const char* what;
    std::int16_t line_count;
    std::vector<TimeOfDay> times;  // then on a hundredth a read
  };
  // None fits 1 line at 06:00:00.09, the next hundredth does: the 129th
  // attempt there reads the clock before and after it moves on.
  std::vector<Case> cases = {
      {"the 129th attempt reads two time values", 1, std::vector<TimeOfDay>(257, time_at(2160009))},
      {"128 attempts at a time where none fits", 1, std::vector<TimeOfDay>(256, time_at(2160009))},
  };
  cases[0].times.push_back(time_at(2160010));
  std::mt19937 random(23);
  for (int script = 0; script < 200; ++script) {
    Case c{"stands for up to 256 reads at each time", std::array<std::int16_t, 5>{1, 2, 3, 12, 500}[random() % 5], {}};
    int hundredths = 2160000 + static_cast<int>(random() % 1000);
    for (int run = 0; run < 20; ++run, hundredths += 1 + static_cast<int>(random() % 3)) {
      c.times.insert(c.times.end(), 1 + random() % 256, time_at(hundredths));
    }
    cases.push_back(c);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeClock clock;
    clock.times = c.times;
    FakeClock reference_clock = clock;
    RandomGenerator generator;
    RandomGenerator reference;
    EXPECT_EQ(draw_without_waiting(reference, reference_clock, c.line_count),
              choose_line_number(generator, clock, c.line_count));
    EXPECT_EQ(reference_clock.reads, clock.reads);
    EXPECT_EQ(0u, clock.sleeps);
  }
}

// A clock set back and forth among a few times of day: a draw that an
// attempt at them fits is the draw of the rules alone, read for read;
// one that none fits ends once its waits have slept the bound, however
// the reads pair up (a clock of three times pairs them anew each attempt).
TEST(ChooseLineNumber, AClockSetBackAndForthDrawsAsTheRulesOrEndsAtTheBound) {
  struct Case {
    std::vector<TimeOfDay> times;  // over and over
    std::int16_t line_count;
  };
  std::vector<Case> cases = {{{{12, 0, 0, 0}, {11, 0, 0, 0}}, 1},
                             {{{12, 0, 0, 0}, {11, 0, 0, 0}, {10, 0, 0, 0}}, 1}};
  std::mt19937 random(31);
  for (int script = 0; script < 300; ++script) {
    Case c{{}, std::array<std::int16_t, 3>{1, 5, 10}[random() % 3]};
    for (int k = 0; k < 2 + script % 3; ++k) c.times.push_back(time_at(static_cast<int>(random() % hundredths_per_day)));
    cases.push_back(c);
  }
  int fitted = 0;
  int ended = 0;
  int ended_pairing_anew = 0;  // of three times
  for (const auto& c : cases) {
    std::string times;
    for (const TimeOfDay& time : c.times) times += " " + std::to_string(hundredths_of_day(time));
    SCOPED_TRACE(std::to_string(c.line_count) + " lines at" + times);
    // Every attempt the script can give, by the rules alone.
    FakeClock reference_clock;
    reference_clock.times = c.times;
    reference_clock.repeats_script = true;
    RandomGenerator reference;
    std::optional<int> line;
    for (std::size_t k = 0; !line && k < 128 * c.times.size(); ++k) {
      const int candidate = draw_attempt(reference, reference_clock).candidate;
      if (candidate_fits(candidate, c.line_count)) line = candidate;
    }
    FakeClock clock = reference_clock;
    clock.reads = 0;
    RandomGenerator generator;
    if (line) {
      ++fitted;
      EXPECT_EQ(*line, choose_line_number(generator, clock, c.line_count));
      EXPECT_EQ(reference_clock.reads, clock.reads);
      EXPECT_EQ(0u, clock.sleeps);
    } else {
      ++ended;
      try {
        choose_line_number(generator, clock, c.line_count);
        ADD_FAILURE() << "a line was drawn that no attempt fits";
      } catch (const StageError& error) {
        EXPECT_STREQ(stood_still_or_went_back, error.what());
      }
      EXPECT_EQ(1000u, clock.sleeps);
      // Two times pair alike in every attempt: from the 129th on each
      // repeats one made before and sleeps once, with no read added, until
      // the 1,001st repeat meets the bound.
      if (c.times.size() == 2) {
        EXPECT_EQ(2u * (128u + 1001u), clock.reads);
      }
      if (c.times.size() == 3) ++ended_pairing_anew;
    }
  }
  EXPECT_GT(fitted, 20);
  EXPECT_GT(ended, 20);
  EXPECT_GT(ended_pairing_anew, 10);
}

// A clock set back and forth between two times long past the 129th
// attempt, then standing: the attempts that repeat sleep, but read nothing
// more, so the draw is the one of the rules alone, read for read, once the
// clock stands at a time where an attempt fits.
TEST(ChooseLineNumber, AClockSetBackAndForthThenStandingDrawsAsTheRules) {
  std::mt19937 random(37);
  int compared = 0;
  for (int script = 0; script < 400; ++script) {
    const std::int16_t line_count = std::array<std::int16_t, 3>{1, 5, 10}[random() % 3];
    const TimeOfDay first = time_at(static_cast<int>(random() % hundredths_per_day));
    const TimeOfDay second = time_at(static_cast<int>(random() % hundredths_per_day));
    FakeClock clock;
    clock.times.clear();
    for (std::size_t k = 0; k < 258 + random() % 400; ++k) clock.times.push_back(k % 2 == 0 ? first : second);
    clock.stands_still = true;
    // The rules alone, as far as 128 attempts at the standing time.
    FakeClock reference_clock = clock;
    RandomGenerator reference;
    std::optional<int> line;
    while (!line && reference_clock.reads < clock.times.size() + 256) {
      const int candidate = draw_attempt(reference, reference_clock).candidate;
      if (candidate_fits(candidate, line_count)) line = candidate;
    }
    if (!line) continue;
    SCOPED_TRACE(std::to_string(line_count) + " lines, " + std::to_string(hundredths_of_day(first)) + " and " +
                 std::to_string(hundredths_of_day(second)) + ", " + std::to_string(clock.times.size()) + " reads");
    ++compared;
    RandomGenerator generator;
    EXPECT_EQ(*line, choose_line_number(generator, clock, line_count));
    EXPECT_EQ(reference_clock.reads, clock.reads);
  }
  EXPECT_GT(compared, 100);
}

// A clock that stands, moves during one attempt, then stands again at the
// time it stood at: the attempts before the move are no reason to wait for
// the clock after it. The draw is the one of the rules alone, read for
// read; the 88 attempts after the move that repeat one made before it
// sleep once each, and read nothing more.
TEST(ChooseLineNumber, AStandingTimeMetAgainAfterTheClockMovedDrawsAsTheRules) {
  const TimeOfDay standing = time_at(4320002);  // 12:00:00.02
  FakeClock clock;
  clock.times.assign(std::size_t{2} * 88, standing);  // 88 attempts, none fits 8 lines
  clock.times.push_back(time_at(4320003));  // the 89th reads two times
  clock.times.push_back(standing);
  clock.stands_still = true;
  FakeClock reference_clock = clock;
  RandomGenerator reference;
  const std::int16_t line = draw_without_waiting(reference, reference_clock, 8);
  EXPECT_EQ(6, line);
  RandomGenerator generator;
  EXPECT_EQ(line, choose_line_number(generator, clock, 8));
  EXPECT_EQ(reference_clock.reads, clock.reads);
  EXPECT_EQ(88u, clock.sleeps);
}

// A clock set back 50 ms every 50 ms: it shows five hundredths, none of
// which fits a draw, one after another, then again. Each wait ends at the
// next hundredth; back at the first, every attempt repeats one made before
// and sleeps once. The bound counts every sleep of the draw, and ends it.
TEST(ChooseLineNumber, AClockSteppedBackEndsAtTheBoundOverAllWaits) {
  const int start = 2160000;  // 06:00:00.00: none of its ten hundredths fits one line
  FakeClock clock = standing_clock(time_at(start));
  clock.on_sleep = [&] { clock.times.push_back(time_at(start + static_cast<int>(clock.sleeps % 5))); };
  RandomGenerator generator;
  try {
    choose_line_number(generator, clock, 1);
    ADD_FAILURE() << "a line was drawn at times where none fits";
  } catch (const StageError& error) {
    EXPECT_STREQ(stood_still_or_went_back, error.what());
  }
  EXPECT_EQ(1000u, clock.sleeps);
  EXPECT_EQ(5 * 258 + 5 * 2 + 2 * (1000 - 5 + 1), clock.reads)
      << "129 attempts at each hundredth and a wait of one sleep after each, then an attempt before each sleep left "
         "and the one that meets the bound";
}

// A clock that shows another time for one read only, each time the draw
// waits, then stands again where no attempt fits: every wait ends at its
// first read, and sleeps once all the same, so the bound ends the draw.
TEST(ChooseLineNumber, AWaitEndedAtOnceStillSleeps) {
  const TimeOfDay standing = time_at(2160000);  // 06:00:00.00: no attempt there fits one line
  FakeClock clock;
  clock.times.assign(258, standing);
  for (int cycle = 0; cycle < 2000; ++cycle) clock.times.insert(clock.times.end(), {time_at(2160500), standing, standing});
  clock.stands_still = true;
  RandomGenerator generator;
  try {
    choose_line_number(generator, clock, 1);
    ADD_FAILURE() << "a line was drawn where none fits";
  } catch (const StageError& error) {
    EXPECT_STREQ(stood_still_or_went_back, error.what());
  }
  EXPECT_EQ(1000u, clock.sleeps);
  EXPECT_EQ(258u + 3u * 1000u + 1u, clock.reads) << "129 attempts, then a read, a sleep and an attempt a wait";
}

// A clock that jumps about among times it never shows twice, each pair of
// reads chosen so that the attempt misses a one-line file: the draw stops
// at the bound on the pairs met.
TEST(ChooseLineNumber, AClockThatJumpsAboutEndsAtThePairsBound) {
  FakeClock clock;
  clock.times.clear();
  RandomGenerator script;  // follows the draw to choose each read
  int next = 0;
  while (clock.times.size() < 2 * (clock_pairs_bound + 1)) {
    const RandomGenerator before = script;
    for (int second = next + 1;; ++second) {
      script = before;
      FakeClock pair;
      pair.times = {time_at(next), time_at(second)};
      if (!candidate_fits(draw_attempt(script, pair).candidate, 1)) {
        clock.times.insert(clock.times.end(), pair.times.begin(), pair.times.end());
        next = second + 1;
        break;
      }
    }
  }
  RandomGenerator generator;
  try {
    choose_line_number(generator, clock, 1);
    ADD_FAILURE() << "a line was drawn where the clock made every attempt miss";
  } catch (const StageError& error) {
    EXPECT_STREQ(
        "the system clock jumped about for 65536 pairs of reads, so no line could be drawn: check that the clock runs "
        "(its time source, or the clock of the virtual machine or container)",
        error.what());
  }
  EXPECT_EQ(2 * (clock_pairs_bound + 1), clock.reads);
  EXPECT_EQ(0u, clock.sleeps);
}

TEST(DrawAtStandingClock, NoonDrawsLine462) {
  EXPECT_EQ(462, draw_at_standing_clock({12, 0, 0, 0}, 1000));
}

}  // namespace
}  // namespace linepik
