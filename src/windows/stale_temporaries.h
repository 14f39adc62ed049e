#pragma once

#include <string>

#include "windows/file_api.h"

namespace linepik {

// What runs that were killed left in `folder` (a full name that ends in a
// separator): their temporaries, removed once they were last written an
// hour before the run's own, just made there, `own` (its full name), long
// after any run still writing one has ended. Their ages are the file
// system's own, the times it stamped: a machine whose clock runs ahead of
// it (a share's server behind) takes no live run's temporary for a dead
// one. Only a file of one link that belongs to the user running goes; a
// folder, a link, a read-only file or another user's file of that name
// stays. Nothing here fails the run.
void remove_stale_temporaries(FileApi& api, const std::wstring& folder, const std::wstring& own) noexcept;

// The same for what runs of earlier Windows builds left beside the screen `leaf`:
// "LEAF.~PID-N.tmp", the process number and a count in decimal. Only the
// screen's own name begins one, so no user file is taken for it.
void remove_stale_temporaries_of(FileApi& api, const std::wstring& folder, const std::wstring& leaf,
                                 const std::wstring& own) noexcept;

}  // namespace linepik
