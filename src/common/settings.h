#pragma once

#include "common/text.h"

namespace linepik {

// The eight fields of LINEPIK.CFG, in the order the file gives them.
struct Settings {
  Text title_left;
  Text data_file;
  Text ansi_file;
  Text mono_file;
  Text mono_first_line;
  Text title_right;
  Text title_colour;
  Text line_colour;
};

}  // namespace linepik
