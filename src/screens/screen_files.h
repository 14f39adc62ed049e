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

// Writes the lines, each ended by CR LF, as the screen `name` and puts it
// in place. Throws StageError when the screen cannot be created, written
// or put in place; the screen that was there stays as it was.
void write_screen_file(Files& files, const Text& name, const std::vector<Text>& lines);

void write_ansi_screen(Files& files, const Text& ansi_file, const ScreenText& title, const ScreenText& line,
                       const Text& title_sgr, const Text& line_sgr);

void write_mono_screen(Files& files, const Text& mono_file, const Text& mono_first_line, const ScreenText& title,
                       const ScreenText& line);

}  // namespace linepik
