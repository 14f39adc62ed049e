#pragma once

// What the tests expect the program to write, in one place and the same on
// every platform: the banner and the console's lines, the footer, and the
// screens of the usual test configuration.

#include <string>
#include <vector>

namespace linepik {

// Joins the lines, each ended by CR LF.
inline std::string crlf_lines(const std::vector<std::string>& lines) {
  std::string joined;
  for (const auto& line : lines) joined += line + "\r\n";
  return joined;
}

// Joins the lines as a plain console writes them, each ended by LF.
inline std::string lf_lines(const std::vector<std::string>& lines) {
  std::string joined;
  for (const auto& line : lines) joined += line + "\n";
  return joined;
}

// The console lines of each failure message, after the banner.
inline const std::vector<std::string> config_failure_lines{"", "  ERROR ! Cannot open LINEPIK.CFG file.",
                                                           "  Make sure it exists in Dir. with .Exe"};
inline const std::vector<std::string> no_screen_files_lines{"", "  ERROR ! No File Names Given In CFG.",
                                                            "  You Must Have At Least One.....",
                                                            "  Check .CFG, lines 4 & 5."};
inline const std::vector<std::string> colour_failure_lines{"", "  ERROR in your Color Description.",
                                                           "  Check .CFG, lines 6 & 7"};
inline const std::vector<std::string> data_failure_lines{"", "  ERROR ! Cannot open .DAT file.",
                                                         "  Check to see if it exists and check .CFG, line 2."};
inline const std::string ansi_finished_line = "  ANSI screen finished........";
inline const std::string mono_finished_line = "  MONO screen finished.........";
inline const std::string done_line = "  DONE..............";

inline const std::string footer = std::string(24, ' ') + "Presented By FENWICK ARDO WORKS";

// The usual test configuration: the title "Hello" and "World", 12 bytes at
// indent 33, in b.white; the line in cyan; "Mono first" atop the MONO screen.
inline const std::string usual_title = std::string(33, ' ') + "Hello  World";

inline std::string ansi_screen(const std::string& centred_line) {
  std::vector<std::string> lines(23);
  lines[0] = "\x1b[J";
  lines[10] = "\x1b[0;1;37m" + usual_title;
  lines[12] = "\x1b[0;0;36m" + centred_line;
  lines[15] = "\x1b[0;0;37m" + footer;
  lines[22] = "\x1b[0m";
  return crlf_lines(lines);
}

inline std::string mono_screen(const std::string& centred_line, const std::string& first_line = "Mono first") {
  std::vector<std::string> lines(23);
  lines[0] = first_line;
  lines[10] = usual_title;
  lines[12] = centred_line;
  lines[15] = footer;
  return crlf_lines(lines);
}

}  // namespace linepik

// Whole-program runs: the console with its output to a pipe.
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

// The console endings as a plain console writes them.
inline const std::string config_failure = lf_lines(config_failure_lines);
inline const std::string data_failure = lf_lines(data_failure_lines);
inline const std::string colour_failure = lf_lines(colour_failure_lines);
inline const std::string ansi_finished = lf_lines({ansi_finished_line});
inline const std::string both_finished = ansi_finished + lf_lines({mono_finished_line, "", done_line});

inline std::string config(const std::string& data, const std::string& ansi, const std::string& mono) {
  return crlf_lines({"Hello", data, ansi, mono, "Mono first", "World", "b.white", "cyan"});
}
inline const std::string usual_config = config("lines.dat", "screen.ans", "screen.txt");

// "A line" is 6 bytes, indent 36.
inline const std::string usual_line = std::string(36, ' ') + "A line";

}  // namespace linepik::testing
