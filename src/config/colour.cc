/*
 * Turns the configuration's two colour values into the SGR text of the ANSI screen, and words the
 * cause when one is no colour name. The lookup takes a name only when it matches the table in full
 * after folding. The search for a near name here only words a failure and never picks a colour.
 */
#include "config/colour.h"

#include <algorithm>
#include <vector>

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

std::size_t edit_distance(std::string_view from, std::string_view to) {
  // One row does for the whole table: after pass i, row[j] is the distance from the first i bytes
  // of `from` to the first j bytes of `to`. The first row is j insertions.
  std::vector<std::size_t> row(to.size() + 1);
  for (std::size_t j = 0; j <= to.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= from.size(); ++i) {
    // Keeps the previous pass's row[j - 1], which this pass has overwritten by the time row[j]
    // needs it.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= to.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (from[i - 1] == to[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[to.size()];
}

std::string_view nearest_colour_name(const Text& name) {
  // Names are short: two edits turn "b.cyan" into "cyan", and "lightblue"
  // is six away from everything. Longer texts are not colour names mistyped.
  constexpr std::size_t near_enough = 2;
  // The longest name has 9 bytes, so a text over 20 can neither begin a name nor come within two
  // edits of one.
  if (name.size() > 20) return {};
  Text folded = name;
  for (char& byte : folded) {
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte + ('a' - 'A'));
  }
  // A name cut short is meant more surely than any spelling near it:
  // "b.yel" is "b.yellow", though "b.red" is fewer edits away.
  const auto starts = [&](const ColourName& row) { return !folded.empty() && row.name.starts_with(folded); };
  const auto completed = std::find_if(colour_table.begin(), colour_table.end(), starts);
  // A start shared by several names settles nothing: "b." begins seven, so it goes on to the edit
  // distances, where none is within two.
  if (completed != colour_table.end() && std::count_if(colour_table.begin(), colour_table.end(), starts) == 1) {
    return completed->name;
  }
  std::string_view nearest;
  std::size_t best = near_enough + 1;
  for (const ColourName& row : colour_table) {
    const std::size_t distance = edit_distance(folded, row.name);
    // Starting from 3, this lets in distances of 0 to 2 only; on a tie the earlier row of the
    // table stays.
    if (distance < best) {
      best = distance;
      nearest = row.name;
    }
  }
  return nearest;
}

std::string no_colour_name(const ConfigValues& values, std::size_t number) {
  const Text& name = config_value(values.settings, number);
  std::string text = "\"" + name + "\" is no colour name";
  // A value moved down is some other value: no colour name is near it.
  const std::string moved = comma_shift_note(values, number);
  if (!moved.empty()) return text + moved;
  const std::string_view nearest = nearest_colour_name(name);
  if (!nearest.empty()) return text + " (did you mean \"" + std::string(nearest) + "\"?)";
  return text + "; the names are in the manual page";
}

std::string bad_colour_cause(const ConfigValues& values, std::size_t number) {
  const std::size_t line = values.sources[number - 1].line;
  std::string cause = Text(config_file_name) + " " + config_value_label(number);
  if (line > 0) cause += " on line " + std::to_string(line);
  return cause + ": " + no_colour_name(values, number);
}

namespace {

// The cause from resolve_colour knows neither the value's number nor its line, so it is replaced
// by the full one.
Text resolve_value(const ConfigValues& values, std::size_t number) {
  try {
    return resolve_colour(config_value(values.settings, number));
  } catch (const StageError&) {
    throw StageError(bad_colour_cause(values, number));
  }
}

}  // namespace

ScreenColours resolve_colours(const ConfigValues& values) {
  // Braces evaluate from left to right, so when both values are bad the cause names value 7.
  return {resolve_value(values, 7), resolve_value(values, 8)};
}

}  // namespace linepik
