#pragma once

#include <array>
#include <string_view>

#include "common/screen_text.h"
#include "common/settings.h"
#include "common/text.h"

namespace linepik {

struct ColourName {
  std::string_view name;
  std::string_view sgr;  // SGR parameters and the final "m", no ESC "["
};

// Tried in this order.
inline constexpr std::array<ColourName, 14> colour_table{{
    {"b.white", "0;1;37m"}, {"b.yellow", "0;1;33m"}, {"b.magenta", "0;1;35m"},
    {"b.red", "0;1;31m"},   {"b.cyan", "0;1;36m"},   {"b.green", "0;1;32m"},
    {"b.blue", "0;1;34m"},  {"white", "0;0;37m"},    {"yellow", "0;0;33m"},
    {"magenta", "0;0;35m"}, {"red", "0;0;31m"},      {"cyan", "0;0;36m"},
    {"green", "0;0;32m"},   {"blue", "0;0;34m"},
}};

// The SGR parameter text of a colour name; only A to Z are folded to lower
// case, nothing is trimmed. Throws StageError for a name not in the table.
Text resolve_colour(const Text& name);

// The table's name meant by `name`, A to Z folded: the one name it begins,
// else the nearest by edit distance when one is near enough; empty
// otherwise.
std::string_view nearest_colour_name(const Text& name);

// Edit distance: the fewest bytes inserted, removed or changed to turn one
// text into the other.
std::size_t edit_distance(std::string_view from, std::string_view to);

struct ConfigValues;

// What is wrong with value `number` (7 or 8) of LINEPIK.CFG when it is no
// colour name, as a run and the checker say it: the text found, then the
// comma that moved the value down, or else the nearest name, or else where
// the names are.
std::string no_colour_name(const ConfigValues& values, std::size_t number);

// The run's cause for that value: the value, its line, then no_colour_name.
std::string bad_colour_cause(const ConfigValues& values, std::size_t number);

// Both colours of the ANSI screen. Throws StageError with bad_colour_cause
// when either is no colour name.
ScreenColours resolve_colours(const ConfigValues& values);

}  // namespace linepik
