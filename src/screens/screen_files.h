#pragma once

#include <vector>

#include "common/platform.h"
#include "common/screen_text.h"
#include "common/settings.h"

namespace linepik {

// The 23 lines of the ANSI screen, without their line ends.
std::vector<Text> ansi_screen_lines(const ScreenTexts& texts, const ScreenColours& colours);

// The 23 lines of the MONO screen, without their line ends.
std::vector<Text> mono_screen_lines(const Text& mono_first_line, const ScreenTexts& texts);

// Each writes its screen's lines, each ended by CR LF, as the screen file
// the settings name and puts it in place. Throws StageError, naming the
// file and the system's reason, when the screen cannot be created, written
// or put in place; the screen that was there stays as it was.
void write_ansi_screen(Files& files, const Settings& settings, const ScreenTexts& texts,
                       const ScreenColours& colours);
void write_mono_screen(Files& files, const Settings& settings, const ScreenTexts& texts);

}  // namespace linepik
