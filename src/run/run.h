#pragma once

#include "common/failure.h"
#include "common/platform.h"

namespace linepik {

// One whole run: the banner, the configuration, the draw, both screens.
// Every run ends through finish.
void run(const Platform& platform);

// An empty line, then the kind's message lines in the colour in force.
void report_failure(Console& console, Failure failure);

// The three-second pause that ends every run. Each stage has closed its
// own files by then, screens synced to the disk.
void finish(Console& console);

}  // namespace linepik
