/*
 * Checks how a text is trimmed and centred and how the two title halves become one text. The title
 * tests feed assemble_title's result through prepare_text, so they cover the join and the trimming
 * together. Failures are expected as StageError, from prepare_text when nothing is left and from
 * assemble_title when the joined title is too long.
 */
#include "screens/prepare_text.h"

#include <gtest/gtest.h>

#include "common/failure.h"
#include "common/text.h"

namespace linepik {
namespace {

TEST(PrepareText, IndentCentresInSeventyEightColumnsTiesToEven) {
  // Odd lengths land on a half, which goes to the even neighbour: 3 gives 37.5 and so 38, 5 gives
  // 36.5 and so 36. From 79 on the half difference is negative and the indent stays 0.
  const std::pair<int, int> length_indent[] = {{1, 38},  {2, 38},  {3, 38},  {4, 37},  {5, 36},
                                               {12, 33}, {41, 18}, {43, 18}, {71, 4},  {73, 2},
                                               {75, 2},  {76, 1},  {77, 0},  {78, 0},  {79, 0},
                                               {80, 0},  {300, 0}, {32767, 0}};
  for (const auto& [length, indent] : length_indent) {
    SCOPED_TRACE(length);
    const ScreenText prepared = prepare_text(std::string(static_cast<std::size_t>(length), 'x'));
    EXPECT_EQ(indent, prepared.indent);
    EXPECT_EQ(static_cast<std::size_t>(length), prepared.text.size());  // never shortened
  }
}

TEST(PrepareText, TrimsSpacesOnly) {
  EXPECT_EQ("a  b", prepare_text("   a  b  ").text);
  EXPECT_EQ("\ta\t", prepare_text(" \ta\t ").text);
  EXPECT_EQ("\t\t", prepare_text("\t\t").text);
  // The explicit sizes keep the NUL byte, at which a plain literal would end.
  EXPECT_EQ(std::string("\0x\xff", 3), prepare_text(std::string(" \0x\xff ", 5)).text);
}

TEST(PrepareText, NothingLeftFails) {
  EXPECT_THROW(prepare_text(""), StageError);
  EXPECT_THROW(prepare_text("     "), StageError);
}

TEST(AssembleTitle, HalvesJoinedByTwoSpaces) {
  const ScreenText both = prepare_text(assemble_title("Hello", "World"));
  EXPECT_EQ("Hello  World", both.text);
  EXPECT_EQ(33, both.indent);

  const ScreenText right_only = prepare_text(assemble_title("", "World"));
  EXPECT_EQ("World", right_only.text);
  EXPECT_EQ(36, right_only.indent);

  const ScreenText inner = prepare_text(assemble_title("  A ", " B  "));
  // One space after A, two from the join and one before B make four: inner spaces stay, and length
  // 6 gives indent 36.
  EXPECT_EQ("A    B", inner.text);
  EXPECT_EQ(36, inner.indent);

  // The join alone yields two spaces and does not throw; prepare_text does, once they are trimmed
  // away.
  EXPECT_THROW(prepare_text(assemble_title("", "")), StageError);
  EXPECT_THROW(assemble_title(std::string(32767, 'x'), "y"), StageError);
}

// The joined title may be as long as any text, and no longer.
TEST(AssembleTitle, HoldsUpToTheLimitOfAText) {
  // The two joining spaces and the "y" take three bytes, so the left half is length - 3.
  for (const std::size_t length : {max_text_length - 1, max_text_length}) {
    SCOPED_TRACE(length);
    EXPECT_EQ(length, assemble_title(std::string(length - 3, 'x'), "y").size());
  }
  // One byte over: (max_text_length - 2) + 2 + 1.
  EXPECT_THROW(assemble_title(std::string(max_text_length - 2, 'x'), "y"), StageError);
}

}  // namespace
}  // namespace linepik
