/*
 * Checks the command line's answers without starting a run. Each case passes its arguments and a
 * made-up version to the function, with a FakeOutput that records the writes, and compares the
 * status and both streams. The usage text and the exit status have tests of their own.
 */
#include "run/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/fake_output.h"

namespace linepik {
namespace {

using Writes = std::vector<std::string>;

// Only --help or --version, alone, is answered; every other command line
// is a run, its arguments ignored as they always were.
TEST(CommandLine, AnswersHelpAndVersionAloneAndLeavesEverythingElseToARun) {
  const std::string help(linepik_help);
  const struct {
    const char* what;
    std::vector<const char*> argv;
    std::optional<int> status;
    Writes out;
  } cases[] = {
      {"--help", {"linepik", "--help"}, 0, {help}},
      {"--version", {"linepik", "--version"}, 0, {"linepik 9.8\n"}},
      {"no argument", {"linepik"}, std::nullopt, {}},
      {"no name either", {}, std::nullopt, {}},
      {"another argument", {"linepik", "ignored-argument"}, std::nullopt, {}},
      {"--help with another argument", {"linepik", "--help", "x"}, std::nullopt, {}},
      {"another argument, then --version", {"linepik", "x", "--version"}, std::nullopt, {}},
      {"--help and --version", {"linepik", "--help", "--version"}, std::nullopt, {}},
      {"-h", {"linepik", "-h"}, std::nullopt, {}},
      {"--help=x", {"linepik", "--help=x"}, std::nullopt, {}},
      {"an empty argument", {"linepik", ""}, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeOutput output;
    std::vector<const char*> argv = c.argv;
    const int argc = static_cast<int>(argv.size());
    // Added after argc is taken, so the count leaves the null out, as main receives it: for
    // {"linepik", "-h"} argc is 2 and argv[2] is null. With no name either, argc is 0 and argv[0]
    // is the null.
    argv.push_back(nullptr);
    EXPECT_EQ(c.status, answer_without_run(argc, argv.data(), "9.8", output));
    EXPECT_EQ(c.out, output.out_writes);
    EXPECT_EQ(Writes{}, output.err_writes);
  }
}

// The usage names both options and what the exit status tells.
TEST(CommandLine, HelpNamesTheOptionsAndTheExitStatus) {
  const std::string help(linepik_help);
  EXPECT_TRUE(help.starts_with("usage: linepik [--help | --version]\n")) << help;
  // The leading newline ties a part to the start of a line, so the options in the usage line's
  // brackets cannot match in place of their own descriptions.
  for (const char* part : {"\n  --help ", "\n  --version ", "\nExit status: 0 ", ", 1 the run failed.\n"}) {
    EXPECT_NE(std::string::npos, help.find(part)) << part;
  }
}

TEST(CommandLine, ExitStatusIsZeroOnlyAfterARunThatSucceeded) {
  EXPECT_EQ(0, exit_status(RunResult::succeeded));
  EXPECT_EQ(1, exit_status(RunResult::failed));
}

}  // namespace
}  // namespace linepik
