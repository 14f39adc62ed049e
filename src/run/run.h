#pragma once

#include "common/failure.h"
#include "common/platform.h"

namespace linepik {

// One whole run: the banner, the configuration, the draw, both screens.
// Every run ends through finish; the result is the exit status, always 0.
int run(const Platform& platform);

// The kind's message lines after an empty line, in the colour in force.
void report_failure(const Console& console, Failure failure);

// Closes every file still open, pauses three seconds; returns the exit status.
int finish(const Platform& platform);

}  // namespace linepik
