#pragma once

#include <vector>

#include "common/platform.h"
#include "common/screen_text.h"

namespace linepik {

// The 23 lines of the ANSI screen, without their line ends.
std::vector<Text> ansi_screen_lines(const ScreenText& title, const ScreenText& line, const Text& title_sgr,
                                    const Text& line_sgr);

// The 23 lines of the MONO screen, without their line ends.
std::vector<Text> mono_screen_lines(const Text& mono_first_line, const ScreenText& title, const ScreenText& line);

// Creates or replaces the file and writes the lines, each ended by CR LF.
// Throws StageError when the file cannot be created, written or closed;
// the lines written before that stay in the file.
void write_screen_file(const Files& files, const Text& name, const std::vector<Text>& lines);

void write_ansi_screen(const Files& files, const Text& ansi_file, const ScreenText& title, const ScreenText& line,
                       const Text& title_sgr, const Text& line_sgr);

void write_mono_screen(const Files& files, const Text& mono_file, const Text& mono_first_line,
                       const ScreenText& title, const ScreenText& line);

}  // namespace linepik
