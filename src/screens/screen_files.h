#pragma once

#include "common/platform.h"
#include "common/screen_text.h"
#include "common/settings.h"

namespace linepik {

// Each writes its screen's lines, each ended by CR LF, as the screen file
// the settings name and puts it in place. Throws StageError, naming the
// file and the system's reason, when the screen cannot be created, written
// or put in place; the screen that was there stays as it was.
void write_ansi_screen(Files& files, const Settings& settings, const ScreenTexts& texts,
                       const ScreenColours& colours);
void write_mono_screen(Files& files, const Settings& settings, const ScreenTexts& texts);

}  // namespace linepik
