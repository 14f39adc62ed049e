#include "run/plain_console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_output.h"

namespace linepik {
namespace {

using Writes = std::vector<std::string>;

TEST(PlainConsole, WritesCodePage437AsUtf8AndEachLineInOneWrite) {
  FakeOutput output;
  PlainConsole console(output);
  console.write_text("  \xC9\xCD\xBB");
  console.write_line("");
  // In code page 437, 0xB3 is the vertical box line, 0x82 is é and 0xFF is the no-break space, so
  // the last byte must come out as U+00A0, not as a plain space.
  console.write_line("\xB3 x\x82\xFF");
  EXPECT_EQ((Writes{"  ╔═╗", "\n", "│ xé\u00a0\n"}), output.out_writes);
  EXPECT_EQ(Writes{}, output.err_writes);
}

// Lines written together are the bytes the same lines get one by one, in
// one write: the banner of a run never mixes with another run's in a log.
TEST(PlainConsole, LinesWrittenTogetherAreOneWriteOfTheSameBytes) {
  const std::string_view lines[] = {"", "\xB3 x\x82\xFF", "  DONE"};
  FakeOutput one_by_one;
  PlainConsole each(one_by_one);
  for (const std::string_view line : lines) each.write_line(line);
  FakeOutput together;
  PlainConsole all(together);
  all.write_lines(lines);
  std::string bytes;
  for (const std::string& write : one_by_one.out_writes) bytes += write;
  EXPECT_EQ(Writes{bytes}, together.out_writes);
  EXPECT_EQ("\n│ xé\u00a0\n  DONE\n", bytes);
}

// A file or a pipe gets the lines alone: nothing for colours, clearing or
// pauses, and a pause never waits.
TEST(PlainConsole, WritesNoSequencesAndNeverWaits) {
  FakeOutput output;
  PlainConsole console(output);
  console.enter_text_mode();
  console.set_colour(14, 1);
  console.set_colour(7, std::nullopt);
  console.clear_screen();
  // A million seconds is more than eleven days: a pause that really waited would hang the test
  // here.
  console.pause_seconds(1'000'000);
  console.write_line("end");
  EXPECT_EQ(Writes{"end\n"}, output.out_writes);
}

struct DiagnosticCase {
  const char* what;
  bool warning;
  std::string text;
  Writes err_writes;
};

TEST(StandardErrorDiagnostics, OneLineAWriteWithItsPrefix) {
  const std::string long_text(5000, 'x');
  const DiagnosticCase cases[] = {
      {"a cause", false, "cannot open LINEPIK.CFG: No such file or directory",
       {"linepik: cannot open LINEPIK.CFG: No such file or directory\n"}},
      {"a warning", true, "LINEPIK.CFG: lines ended by LF alone run together",
       {"linepik: warning: LINEPIK.CFG: lines ended by LF alone run together\n"}},
      {"an empty cause", false, "", {"linepik: \n"}},
      // Longer than the buffer on the stack: still one write.
      {"a very long cause", false, long_text, {"linepik: " + long_text + "\n"}},
  };
  for (const DiagnosticCase& c : cases) {
    SCOPED_TRACE(c.what);
    FakeOutput output;
    StandardErrorDiagnostics diagnostics(output);
    if (c.warning) {
      diagnostics.warning(c.text);
    } else {
      diagnostics.line(c.text);
    }
    // Text and LF must arrive as one string; two writes would make the lists differ.
    EXPECT_EQ(c.err_writes, output.err_writes);
    EXPECT_EQ(Writes{}, output.out_writes);
  }
}

}  // namespace
}  // namespace linepik
