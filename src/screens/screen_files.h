#pragma once

#include <string_view>

#include "common/failure.h"
#include "common/platform.h"
#include "common/screen_text.h"
#include "common/settings.h"

namespace linepik {

// 24 spaces and the credit: the footer line of both screens.
inline constexpr std::string_view footer_text = "                        Presented By FENWICK ARDO WORKS";
static_assert(footer_text.size() == 55);

// Each writes its screen's lines, each ended by CR LF, as the screen file
// the settings name and puts it in place. Throws StageError, naming the
// file and the system's reason, when the screen cannot be created, written
// or put in place; a screen replaced whole stays as it was, and one
// written in place is as ScreenFile tells. A screen in place that may not
// be on the disk yet, or that the screen file notes, adds a warning.
void write_ansi_screen(Files& files, const Settings& settings, const ScreenTexts& texts,
                       const ScreenColours& colours, Warnings& warnings);
void write_mono_screen(Files& files, const Settings& settings, const ScreenTexts& texts, Warnings& warnings);

}  // namespace linepik
