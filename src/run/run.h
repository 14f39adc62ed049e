#pragma once

#include "common/platform.h"

namespace linepik {

// One whole run: the banner, the configuration, the draw, both screens,
// or the message of a failure; then the three-second pause that ends every
// run, each stage's files closed by then and screens synced to the disk.
void run(const Platform& platform);

}  // namespace linepik
