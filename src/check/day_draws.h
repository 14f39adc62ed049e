#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/platform.h"

namespace linepik {

// What a run started at `start` draws, by the run's own draw, with a clock
// that stands still at each time of day until the draw waits, and then
// shows the next hundredth. Throws StageError where the run's draw would
// fail: its waits reach the draw's bound.
struct StartDraw {
  std::int16_t line = 0;
  int waited = 0;  // the hundredths passed before the one whose draw fitted
};
StartDraw draw_from(const TimeOfDay& start, std::int16_t line_count);

// The draws of runs started at every hundredth from `from` to `to`, as
// draw_from gives them; a start whose draw would fail is in no line's
// count.
struct StartsDrawing {
  std::size_t starts = 0;
  std::size_t waited = 0;            // starts whose own hundredth fitted no draw
  std::vector<std::size_t> by_line;  // the starts that draw each line, by its number
  std::size_t distinct_lines() const;
};
StartsDrawing draws_between(const TimeOfDay& from, const TimeOfDay& to, std::int16_t line_count);

// The draws of runs started at every hundredth of each window: `length`
// hundredths from `first`, across midnight if it reaches it.
struct StartWindow {
  int first = 0;
  int length = 1;
};
StartsDrawing draws_in_windows(const std::vector<StartWindow>& windows, std::int16_t line_count);

// draws_between over the whole day.
StartsDrawing draws_of_the_day(std::int16_t line_count);

}  // namespace linepik
