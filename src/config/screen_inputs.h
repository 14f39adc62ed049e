#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "common/platform.h"
#include "config/read_settings.h"

namespace linepik {

// The files a run reads, which no screen may be written over: LINEPIK.CFG
// and the data file, each as the file opened, when that is known.
struct RunInputs {
  std::optional<FileIdentity> config;
  std::optional<FileIdentity> data;
};

// Why the screen of value `number` (3 or 4) may not be written: its name
// is that of LINEPIK.CFG or of the data file, or leads now to the same
// file as one of them (a link, another name of it, another case of the
// name on Windows); empty when it leads to neither. The other screen may
// share its name: the later screen is what is left.
std::string screen_over_input(Files& files, const ConfigValues& values, std::size_t number, const RunInputs& inputs);

}  // namespace linepik
