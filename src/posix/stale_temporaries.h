#pragma once

namespace linepik {

class ScreenCalls;

// What runs that were killed left in the directory `at`: their
// temporaries, removed once an hour older than the run's own, just made,
// `own`: long after any run still writing one has ended. Their ages are
// the file system's own, the stamps it gave: a machine whose clock runs
// ahead of it (a faked clock, a share's server behind) takes no live
// run's temporary for a dead one. Only a regular file of one link that
// belongs to the user running goes; a link, a directory, or another
// user's file of that name stays. Nothing here throws or fails the run.
void remove_stale_temporaries(int at, int own, ScreenCalls& calls);

}  // namespace linepik
