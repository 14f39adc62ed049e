#pragma once

#include "common/platform.h"

namespace linepik {

// The console on a terminal on standard output: colours and clearing by
// ECMA-48 sequences, the banner's characters in UTF-8. When `keys` is true
// standard input is that terminal and a key press cuts a pause short.
Console terminal_console(bool keys);

// The console when standard output is a file or a pipe: the lines alone,
// each ended by LF, in UTF-8; no sequences, no pauses.
Console plain_console();

// Takes the terminal on standard input out of line mode and echo, so that
// a key shows without being read and draws nothing over the screen; sets
// up the restore for every way the run can end.
void prepare_terminal(bool keys);

// Puts the terminal's modes back as they were and resets the colours.
// Idempotent and safe in a signal handler.
void restore_terminal();

}  // namespace linepik
