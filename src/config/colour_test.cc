/*
 * Pins down the colour lookup, the wording of its failures and the search for a near name. The
 * lookup and the search are tested apart because they differ on purpose: "whit" is refused as a
 * colour, yet leads to "white" as a suggestion.
 */
#include "config/colour.h"

#include <gtest/gtest.h>

#include "common/failure.h"
#include "config/read_settings.h"

namespace linepik {
namespace {

// The rows hold each of the table's 14 names once, so a changed SGR text shows here.
TEST(ResolveColour, EveryNameInAnyCase) {
  const std::pair<const char*, const char*> rows[] = {
      {"b.white", "0;1;37m"}, {"B.YELLOW", "0;1;33m"}, {"b.Magenta", "0;1;35m"}, {"b.red", "0;1;31m"},
      {"b.cyan", "0;1;36m"},  {"b.green", "0;1;32m"},  {"B.Blue", "0;1;34m"},    {"WHITE", "0;0;37m"},
      {"yellow", "0;0;33m"},  {"magenta", "0;0;35m"},  {"Red", "0;0;31m"},       {"cyan", "0;0;36m"},
      {"green", "0;0;32m"},   {"bLuE", "0;0;34m"},
  };
  for (const auto& [name, sgr] : rows) {
    SCOPED_TRACE(name);
    EXPECT_EQ(sgr, resolve_colour(name));
  }
}

// Blanks around a name are not trimmed, and bytes above 0x7F pass through the folding unchanged.
TEST(ResolveColour, NamesThatMatchNothing) {
  const char* const names[] = {"", "black", "b.black", "whit", "whitee", " white", "white ", "white\t",
                               "b white", "bwhite", "b..white", "wh\x8aite", "\x80"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_THROW(resolve_colour(name), StageError);
  }
}

TEST(ResolveColours, CauseNamesTheValueAndTheTextFound) {
  // No source lines are set, so the causes below carry no "on line" part and no note about a
  // comma.
  ConfigValues values;
  Settings& settings = values.settings;
  settings.title_colour = "B.White";
  settings.line_colour = "cyan";
  const ScreenColours colours = resolve_colours(values);
  EXPECT_EQ("0;1;37m", colours.title_sgr);
  EXPECT_EQ("0;0;36m", colours.line_sgr);

  // "black" and "World" are over two edits from every name, so their causes point to the manual
  // page instead of suggesting one.
  const std::pair<std::pair<const char*, const char*>, const char*> rows[] = {
      {{"black", "cyan"}, "LINEPIK.CFG value 7 (title colour): \"black\" is no colour name; the names are in the manual page"},
      {{"red", "World"}, "LINEPIK.CFG value 8 (line colour): \"World\" is no colour name; the names are in the manual page"},
      {{"", ""}, "LINEPIK.CFG value 7 (title colour): \"\" is no colour name; the names are in the manual page"},
  };
  for (const auto& [names, cause] : rows) {
    SCOPED_TRACE(cause);
    settings.title_colour = names.first;
    settings.line_colour = names.second;
    try {
      resolve_colours(values);
      // Without this, a call that throws nothing would let the row pass.
      ADD_FAILURE() << "no failure";
    } catch (const StageError& error) {
      EXPECT_STREQ(cause, error.what());
    }
  }
}

// The one name that a text begins comes first, then the nearest within two
// edits; a start that several names share, or nothing near, gives none.
TEST(NearestColourName, TheNameBegunOrWithinTwoEditsOrNone) {
  const std::pair<const char*, const char*> cases[] = {
      {"b.cyna", "b.cyan"}, {"B.Cyan ", "b.cyan"}, {"bcyan", "b.cyan"},   {"whit", "white"},
      {"Yelow", "yellow"},  {"b-red", "b.red"},    {"b.blu", "b.blue"},   {"black", ""},
      {"of the hour", ""},  {"lightcyan", ""},     {"", ""},              {"b.yel", "b.yellow"},
      {"B.MAG", "b.magenta"}, {"yel", "yellow"},   {"b.", ""},            {"b.r", "b.red"},
  };
  for (const auto& [name, nearest] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(nearest, nearest_colour_name(name));
  }
}

TEST(EditDistance, InsertRemoveChange) {
  EXPECT_EQ(0u, edit_distance("cyan", "cyan"));
  EXPECT_EQ(1u, edit_distance("cyan", "cyn"));
  EXPECT_EQ(1u, edit_distance("cyan", "cyans"));
  // There is no edit for a swap, so two neighbouring bytes in the wrong order cost two changes.
  EXPECT_EQ(2u, edit_distance("cyan", "ycan"));
  EXPECT_EQ(4u, edit_distance("", "blue"));
  // Changing all six bytes is cheapest: lining up the shared "y" takes three insertions before it
  // and five more edits after it, eight in all.
  EXPECT_EQ(6u, edit_distance("yellow", "b.cyan"));
}

}  // namespace
}  // namespace linepik
