/*
 * Builds the table of cases that a program test runs, and the directory each case starts from. The
 * usual files are laid down first; a case's arrange step then changes only what it needs, so it
 * relies on the rest being in place. The other fields give the console text, exit status, start of
 * standard error and changed files to compare with the run.
 */
#include "support/bad_inputs.h"

#include <fstream>

#include "support/expected_advice.h"
#include "support/expected_output.h"

namespace linepik::testing {

// Binary mode keeps line ends as given; text mode on Windows would turn each LF into CR LF. An
// existing file is replaced, and the temporary stream closes at the end of the statement, before
// the caller goes on.
void put(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

void write_config(const fs::path& dir, const std::string& bytes) { put(dir / "LINEPIK.CFG", bytes); }

void lay_down_usual_files(const fs::path& dir) {
  write_config(dir, usual_config);
  put(dir / "lines.dat", "A line\r\n");
  // The old screens differ from what a run writes, so a screen left alone can be told from one
  // replaced.
  put(dir / "screen.ans", "old ansi screen\r\n");
  put(dir / "screen.txt", "old mono screen\r\n");
}

// An empty changed map means that even the old screens must survive. The missing MONO directory
// case expects a half-done run: the ANSI screen is new and its finished line comes before the
// failure.
std::vector<BadInput> bad_inputs_of_every_platform() {
  const std::string ansi = ansi_screen(usual_line);
  const std::string mono = mono_screen(usual_line);
  // The longest line accepted; the next case adds one byte and expects a failure. Lambdas capture
  // it by value because they run after this function has returned.
  const std::string longest(32766, 'z');
  // The indent is half of what 78 columns leave: (78 - 14) / 2 = 32, the three LF bytes counted in
  // the 14.
  const std::string lf_only = "one\ntwo\nthree\n";  // one line of 14 bytes: indent 32
  return {
      {"both screens", [](const fs::path&) {}, both_finished, 0, "", {{"screen.ans", ansi}, {"screen.txt", mono}}},
      // The configuration.
      {"configuration missing", [](const fs::path& d) { fs::remove(d / "LINEPIK.CFG"); }, config_failure, 1,
       "linepik: cannot open LINEPIK.CFG: ", {}},
      {"configuration a directory",
       [](const fs::path& d) {
         // The file must go first, as a directory cannot be created under a name a file holds.
         fs::remove(d / "LINEPIK.CFG");
         fs::create_directory(d / "LINEPIK.CFG");
       },
       config_failure, 1, "linepik: cannot open LINEPIK.CFG: ", {}},
      {"a colour of no name",
       [](const fs::path& d) {
         // Spelled out in full because config() always writes two valid colours.
         write_config(d, crlf_lines({"Hello", "lines.dat", "screen.ans", "screen.txt", "Mono first", "World", "mauve",
                                     "cyan"}));
       },
       colour_failure, 1, "linepik: LINEPIK.CFG value 7 (title colour) on line 7: \"mauve\" is no colour name; the names are in "
       "the manual page\n", {}},
      // The data file.
      {"data file missing", [](const fs::path& d) { fs::remove(d / "lines.dat"); }, data_failure, 1,
       "linepik: cannot open data file lines.dat: ", {}},
      {"data file a directory",
       [](const fs::path& d) {
         fs::remove(d / "lines.dat");
         fs::create_directory(d / "lines.dat");
       },
       data_failure, 1, "linepik: cannot open data file lines.dat: ", {}},
      {"data file Ctrl-Z first", [](const fs::path& d) { put(d / "lines.dat", "\x1a" "A line\r\n"); }, data_failure, 1,
       "linepik: lines.dat holds no line\n", {}},
      {"a data file name of 3,000 bytes",
       [](const fs::path& d) { write_config(d, config(std::string(3000, 'n'), "screen.ans", "screen.txt")); },
       data_failure, 1, "linepik: cannot open data file " + std::string(3000, 'n') + ": ", {}},
      {"a line of 32,766 bytes is written whole", [longest](const fs::path& d) { put(d / "lines.dat", longest + "\r\n"); },
       both_finished, 0,
       "linepik: warning: lines.dat: line 1 is 32766 bytes long, more than 78: it is not centred and the display "
       "wraps it\n",
       {{"screen.ans", ansi_screen(longest)}, {"screen.txt", mono_screen(longest)}}},
      {"a line of 32,767 bytes", [longest](const fs::path& d) { put(d / "lines.dat", longest + "z\r\n"); },
       data_failure, 1, "linepik: lines.dat has a line longer than 32766 bytes\n", {}},
      {"LF-only line ends make one line", [lf_only](const fs::path& d) { put(d / "lines.dat", lf_only); },
       both_finished, 0,
       "linepik: warning: lines.dat: the file is one line: its lines end in LF alone, which ends no line; convert it "
       "with " + testing::expected_to_crlf("lines.dat") + "\n",
       {{"screen.ans", ansi_screen(std::string(32, ' ') + lf_only)},
        {"screen.txt", mono_screen(std::string(32, ' ') + lf_only)}}},
      // The screens.
      {"ANSI screen in a missing directory",
       [](const fs::path& d) { write_config(d, config("lines.dat", "missing/screen.ans", "screen.txt")); },
       data_failure, 1, "linepik: cannot create ANSI screen file missing/screen.ans: ", {}},
      {"MONO screen in a missing directory",
       [](const fs::path& d) { write_config(d, config("lines.dat", "screen.ans", "missing/screen.txt")); },
       ansi_finished + data_failure, 1, "linepik: cannot create MONO screen file missing/screen.txt: ",
       {{"screen.ans", ansi}}},
      {"ANSI screen name a directory",
       [](const fs::path& d) {
         fs::create_directory(d / "screens");
         write_config(d, config("lines.dat", "screens", "screen.txt"));
       },
       data_failure, 1, "linepik: cannot create ANSI screen file screens: ", {}},
      {"one file for both screens holds the MONO screen",
       [](const fs::path& d) { write_config(d, config("lines.dat", "screen.txt", "screen.txt")); }, both_finished, 0, "",
       {{"screen.txt", mono}}},
      {"an old screen longer than the new one is replaced",
       [](const fs::path& d) {
         // The new screens take about 200 bytes, so a run that overwrote without truncating would
         // leave a tail of these letters.
         put(d / "screen.ans", std::string(5000, 'a'));
         put(d / "screen.txt", std::string(5000, 'm'));
       },
       both_finished, 0, "", {{"screen.ans", ansi}, {"screen.txt", mono}}},
  };
}

}  // namespace linepik::testing
