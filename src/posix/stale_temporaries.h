#pragma once

#include <sys/stat.h>

namespace linepik {

class ScreenCalls;

// Whether the file `found`, under a temporary's name, is what a killed run
// left: a regular file of one link of the user running, last written an
// hour or more before `made`, the run's own temporary, by the file
// system's stamps.
bool is_stale_temporary(const struct stat& made, const struct stat& found);

// Whether the name `leaf` in `directory` is free for the run's temporary,
// whose status is `made`: nothing is there, or what was is stale and was
// removed. Nothing here throws.
bool free_if_stale(int directory, const char* leaf, const struct stat& made, ScreenCalls& calls);

// What runs that were killed left in the directory `at`: their
// temporaries, removed once an hour older than the run's own, just made,
// `own_temporary`: long after any run still writing one has ended. Their ages are
// the file system's own, the stamps it gave: a machine whose clock runs
// ahead of it (a faked clock, a share's server behind) takes no live
// run's temporary for a dead one. Only a regular file of one link that
// belongs to the user running goes; a link, a directory, or another
// user's file of that name stays. Nothing here throws or fails the run.
void remove_stale_temporaries(int at, int own_temporary, ScreenCalls& calls);

}  // namespace linepik
