#include "config/colour.h"

#include "common/failure.h"
#include "config/read_settings.h"

namespace linepik {

Text resolve_colour(const Text& name) {
  Text folded = name;
  for (char& byte : folded) {
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte + ('a' - 'A'));
  }
  for (const ColourName& row : colour_table) {
    if (row.name == folded) return Text(row.sgr);
  }
  throw StageError("\"" + name + "\" is no colour name");
}

namespace {

Text resolve_value(const Text& name, std::size_t number) {
  try {
    return resolve_colour(name);
  } catch (const StageError& error) {
    throw StageError(Text(config_file_name) + " " + config_value_label(number) + ": " + error.what());
  }
}

}  // namespace

ScreenColours resolve_colours(const Settings& settings) {
  return {resolve_value(settings.title_colour, 7), resolve_value(settings.line_colour, 8)};
}

}  // namespace linepik
