#include "choice/random_generator.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/failure.h"
#include "support/fake_platform.h"

namespace linepik {
namespace {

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
  EXPECT_EQ(0x8CEFC3u, next_fraction(generator));
  EXPECT_EQ(6, scale_fraction(generator.state, 10));
  reseed(generator, 43200.0f);
  EXPECT_EQ(0x77B97Au, next_fraction(generator));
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
    low.push_back(next_fraction(generator) & 0xff);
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
      const TimeOfDay time{hundredths / 360000, hundredths / 6000 % 60, hundredths / 100 % 60, hundredths % 100};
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

TEST(DrawAtStandingClock, NoonDrawsLine462) {
  EXPECT_EQ(462, draw_at_standing_clock({12, 0, 0, 0}, 1000));
}

}  // namespace
}  // namespace linepik
