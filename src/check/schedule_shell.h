#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/schedule_job.h"

namespace linepik {

// A run of linepik in a shell command line, with what the line does
// before it: the folder its `cd` left, the delay of its `sleep`, and
// where the run's output goes.
struct ShellRun {
  std::string program;                // the word that names linepik, its quotes removed
  std::optional<std::string> folder;  // as `cd` named it; a relative one is the job's home folder's
  std::optional<RandomDelay> delay;   // a `sleep` of a random length before it
  int fixed_wait = 0;                 // hundredths slept for certain before it
  // Where standard output and error go: "inherited" (to the scheduler),
  // "null", "file" or "pipe".
  std::string out;
  std::string err;
};

// What the checker follows of a command line: the commands joined by
// `&&`, `||`, `;`, `&` and `|`, grouped in `{ }` or `( )`, their
// redirections. Anything else (if, for, a function, a here-document, a
// program started through another one) it does not follow: `not_followed`
// says what stopped it, and no run is given.
struct ShellReading {
  std::vector<ShellRun> runs;
  std::string not_followed;
};
ShellReading read_shell_command(std::string_view command);

// Where `$RANDOM` (or RANDOM in an arithmetic expansion) is used outside
// single quotes, counted from 0; none where it is not. A variable of bash
// and some other shells: under dash it is empty.
std::optional<std::size_t> random_variable_at(std::string_view command);

// Whether a word of the line names the program linepik ("linepik",
// "/usr/bin/linepik", "linepik.exe").
bool names_linepik(std::string_view word);

}  // namespace linepik
