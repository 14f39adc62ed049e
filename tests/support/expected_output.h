#pragma once

// What the program writes for the usual test configuration, the same on
// every platform: the console with its output to a pipe, and the screens.

#include <string>
#include <vector>

namespace linepik::testing {

// The banner as a plain console shows it: UTF-8, LF line ends.
inline const std::string plain_banner =
    "\n"
    "  ╔═══════════════════════════════╗\n"
    "  ║  ┬   ─┬─ ┌─┐ ┌── ┌─┐ ─┬─ ┬ ┌  ║\n"
    "  ║  │    │  │ │ ├─  ├─┘  │  ├┬┘  ║\n"
    "  ║  └── ─┴─ ┴ ┴ └── ┴   ─┴─ ┴└─  ║\n"
    "  ║    from FENWICK ARDO WORKS    ║\n"
    "  ║           Ver. 2.0U           ║\n"
    "  ╚═══════════════════════════════╝\n";

inline std::string crlf(const std::vector<std::string>& lines) {
  std::string joined;
  for (const auto& line : lines) joined += line + "\r\n";
  return joined;
}

// The console endings and the screens of the usual test configuration.
inline const std::string config_failure =
    "\n  ERROR ! Cannot open LINEPIK.CFG file.\n  Make sure it exists in Dir. with .Exe\n";
inline const std::string data_failure =
    "\n  ERROR ! Cannot open .DAT file.\n  Check to see if it exists and check .CFG, line 2.\n";
inline const std::string colour_failure = "\n  ERROR in your Color Description.\n  Check .CFG, lines 6 & 7\n";
inline const std::string ansi_finished = "  ANSI screen finished........\n";
inline const std::string both_finished = ansi_finished + "  MONO screen finished.........\n\n  DONE..............\n";

inline std::string config(const std::string& data, const std::string& ansi, const std::string& mono) {
  return crlf({"Hello", data, ansi, mono, "Mono first", "World", "b.white", "cyan"});
}
inline const std::string usual_config = config("lines.dat", "screen.ans", "screen.txt");

// The screens of that configuration: "Hello  World" is 12 bytes, indent 33.
inline const std::string title = std::string(33, ' ') + "Hello  World";
inline const std::string footer = std::string(24, ' ') + "Presented By FENWICK ARDO WORKS";

inline std::string ansi_screen(const std::string& centred_line) {
  std::vector<std::string> lines(23);
  lines[0] = "\x1b[J";
  lines[10] = "\x1b[0;1;37m" + title;
  lines[12] = "\x1b[0;0;36m" + centred_line;
  lines[15] = "\x1b[0;0;37m" + footer;
  lines[22] = "\x1b[0m";
  return crlf(lines);
}

inline std::string mono_screen(const std::string& centred_line, const std::string& first_line = "Mono first") {
  std::vector<std::string> lines(23);
  lines[0] = first_line;
  lines[10] = title;
  lines[12] = centred_line;
  lines[15] = footer;
  return crlf(lines);
}

// "A line" is 6 bytes, indent 36.
inline const std::string usual_line = std::string(36, ' ') + "A line";

}  // namespace linepik::testing
