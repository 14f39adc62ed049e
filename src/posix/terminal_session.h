#pragma once

namespace linepik {

// The terminal on standard input, taken out of line mode and echo for one
// run, so that a key shows to a pause without being read and draws nothing
// over the screen. Set up once; restored on every way out: the end of the
// session, exit, and the signals that end or stop the run.
class TerminalSession {
 public:
  // `keys`: standard input is the terminal, whose modes change.
  explicit TerminalSession(bool keys);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;
};

// Colours were set on the terminal: the way out resets them.
void note_colours_used();

// Puts the terminal's modes back and resets the colours. Idempotent and
// safe in a signal handler.
void restore_terminal();

}  // namespace linepik
