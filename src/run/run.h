#pragma once

#include "common/platform.h"

namespace linepik {

// How a run ended: `failed` after any failure, whether a handler showed
// its message or not; `succeeded` otherwise, warnings or not.
enum class RunResult { succeeded, failed };

// One whole run: the banner, the configuration, the draw, both screens,
// or the message of a failure; then the three-second pause that ends every
// run, each stage's files closed by then and screens synced to the disk.
RunResult run(const Platform& platform);

}  // namespace linepik
