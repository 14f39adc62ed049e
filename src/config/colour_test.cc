#include "config/colour.h"

#include <gtest/gtest.h>

#include "common/failure.h"

namespace linepik {
namespace {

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

TEST(ResolveColour, NamesThatMatchNothing) {
  const char* const names[] = {"", "black", "b.black", "whit", "whitee", " white", "white ", "white\t",
                               "b white", "bwhite", "b..white", "wh\x8aite", "\x80"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_THROW(resolve_colour(name), StageError);
  }
}

}  // namespace
}  // namespace linepik
