#pragma once

#include "common/platform.h"

namespace linepik {

// Files on the POSIX file system, relative names from the current directory.
Files posix_files();

// The local time of day from the system clock.
Clock posix_clock();

// A console on standard output: the terminal console when it is a terminal,
// else the plain one (no control sequences, no pauses, LF line ends).
Console standard_output_console();

// Standard error, one line a cause.
void diagnose_on_standard_error(std::string_view cause);

Platform posix_platform();

}  // namespace linepik
