/*
 * Runs the two screen writers against a fake file system and compares the bytes, the failure
 * causes and the warnings they leave. Most tests set up the fake first, to hold an old screen or
 * to refuse one step, then write a screen and look at what the fake holds. The shared texts,
 * colours and centred line describe one picture, which the expected screens are built from.
 */
#include "screens/screen_files.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/failure.h"
#include "support/fake_platform.h"
#include "screens/prepare_text.h"

namespace linepik {
namespace {

// The usual test configuration's texts and colours.
const ScreenTexts texts{prepare_text("Hello  World"), prepare_text("Ten bytes!")};  // indents 33 and 34
const ScreenColours colours{"0;1;37m", "0;0;36m"};
// Ten characters in 78 columns leave 68, half of it on the left: 34 spaces.
const std::string centred_line = std::string(34, ' ') + "Ten bytes!";

// A test leaves the name of the screen it does not write empty; each writer takes only its own
// file name from the settings.
Settings screens(const std::string& ansi, const std::string& mono, const std::string& mono_first_line = "") {
  Settings settings;
  settings.ansi_file = ansi;
  settings.mono_file = mono;
  settings.mono_first_line = mono_first_line;
  return settings;
}

// Runs `write` and compares the whole cause, not just the type. An exception other than StageError
// is not caught here and fails the test by itself.
void expect_cause(const std::string& cause, const std::function<void()>& write) {
  try {
    write();
    ADD_FAILURE() << "no failure";
  } catch (const StageError& error) {
    EXPECT_EQ(cause, error.what());
  }
}

TEST(ScreenFiles, AnsiScreenByteForByte) {
  FakeFiles fake;
  // Longer than the new screen, so that any tail left of it would show in the comparison.
  fake.contents["s.ans"] = std::string(5000, 'o');  // an older, longer screen
  Warnings warnings;
  write_ansi_screen(fake, screens("s.ans", ""), texts, colours, warnings);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(ansi_screen(centred_line), fake.contents["s.ans"]);
  // 23 line ends make 46 bytes; the rows add 3 for the erase, 54 for the title, 53 for the line,
  // 64 for the footer and 4 for the reset.
  EXPECT_EQ(224u, fake.contents["s.ans"].size());
  EXPECT_EQ(0, fake.open_now);
}

TEST(ScreenFiles, MonoScreenByteForByte) {
  FakeFiles fake;
  Warnings warnings;
  write_mono_screen(fake, screens("", "s.txt"), texts, warnings);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(mono_screen(centred_line, ""), fake.contents["s.txt"]);
  // 46 bytes of line ends, then 45 for the title, 44 for the line and 55 for the footer; the first
  // line is empty here.
  EXPECT_EQ(190u, fake.contents["s.txt"].size());
  // Eight line ends close the screen: the footer's own on row 16 and those of the empty rows 17 to
  // 23.
  EXPECT_TRUE(fake.contents["s.txt"].ends_with(crlf_lines(std::vector<std::string>(8))));

  // The first line as configured, untrimmed: spaces at either end, TABs,
  // nothing but spaces.
  for (const std::string first_line : {"  spaced \t", "\tspaced  ", "   "}) {
    SCOPED_TRACE("first line \"" + first_line + "\"");
    write_mono_screen(fake, screens("", "s.txt", first_line), texts, warnings);
    EXPECT_EQ(mono_screen(centred_line, first_line), fake.contents["s.txt"]);
  }
}

TEST(ScreenFiles, ControlBytesInTextsAreWrittenUnchanged) {
  // Four bytes, as a TAB is not trimmed and counts as one, so the indent is (78 - 4) / 2 = 37.
  const ScreenText odd = prepare_text("\tA\x1b\x01");
  FakeFiles fake;
  Warnings warnings;
  write_mono_screen(fake, screens("", "s.txt"), {odd, odd}, warnings);
  // The line end in front ties the match to the start of a row, so the indent is checked exactly.
  EXPECT_NE(std::string::npos, fake.contents["s.txt"].find("\r\n" + std::string(37, ' ') + "\tA\x1b\x01\r\n"));
}

TEST(ScreenFiles, AFailedScreenLeavesTheOldOneAsItWas) {
  for (const bool commit_fails : {false, true}) {
    SCOPED_TRACE(commit_fails ? "putting it in place fails" : "a write fails");
    FakeFiles fake;
    fake.contents["s.ans"] = "the old screen\r\n";
    if (commit_fails) {
      fake.refuse_commit.insert("s.ans");
    } else {
      // Less than the 224 bytes of the screen, so the write itself fails and commit is not
      // reached.
      fake.write_limit["s.ans"] = 30;
    }
    expect_cause(commit_fails ? "cannot save ANSI screen file s.ans: refused by the fake"
                              : "cannot write ANSI screen file s.ans: No space left on device",
                 [&] {
                   Warnings warnings;
                   write_ansi_screen(fake, screens("s.ans", ""), texts, colours, warnings);
                 });
    // Whichever step fails, the old bytes must still be there under the screen's name.
    EXPECT_EQ("the old screen\r\n", fake.contents["s.ans"]);
    EXPECT_EQ(0, fake.open_now);
  }
}

TEST(ScreenFiles, RefusedNameFails) {
  FakeFiles fake;
  fake.refuse_open.insert("s.txt");
  expect_cause("cannot create MONO screen file s.txt: Permission denied",
               [&] {
                 Warnings warnings;
                 write_mono_screen(fake, screens("", "s.txt"), texts, warnings);
               });
  // Asked with count, since operator[] would add an empty entry under the name.
  EXPECT_FALSE(fake.contents.count("s.txt"));
}

// Put in place, but its directory not synced: the screen is the new one,
// so no failure, and a warning that names it.
TEST(ScreenFiles, AScreenInPlaceButNotSyncedWarns) {
  FakeFiles fake;
  fake.contents["s.txt"] = "the old screen\r\n";
  fake.unsynced_commit.insert("s.txt");
  Warnings warnings;
  write_mono_screen(fake, screens("", "s.txt"), texts, warnings);
  EXPECT_EQ(mono_screen(centred_line, ""), fake.contents["s.txt"]);
  // Compared as a whole list, so a second warning would fail the test too.
  EXPECT_EQ(Warnings{"MONO screen file s.txt is in place, but its directory could not be synced: Input/output error"},
            warnings);
}

// What the screen file tells of how it was kept is a warning after its
// name, once the screen is in place.
TEST(ScreenFiles, AScreenInPlaceWarnsWhatItsFileNotes) {
  FakeFiles fake;
  fake.commit_note["s.ans"] = "is a mount point of its own";
  Warnings warnings;
  write_ansi_screen(fake, screens("s.ans", ""), texts, colours, warnings);
  // The note follows the file's name directly, without the "is in place, but" of an unsynced
  // screen.
  EXPECT_EQ(Warnings{"ANSI screen file s.ans is a mount point of its own"}, warnings);
}

}  // namespace
}  // namespace linepik
