#include "run/run.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/fake_platform.h"
#include "run/banner.h"

namespace linepik {
namespace {

std::string config(const std::string& ansi, const std::string& mono, const std::string& title_colour = "b.white",
                   const std::string& line_colour = "cyan", const std::string& title_left = "Hello") {
  return crlf_lines({title_left, "lines.dat", ansi, mono, "first", "World", title_colour, line_colour});
}

const Events config_unreadable{"", "  ERROR ! Cannot open LINEPIK.CFG file.", "  Make sure it exists in Dir. with .Exe",
                               "[pause 3]"};
const Events no_screen_files{"", "  ERROR ! No File Names Given In CFG.", "  You Must Have At Least One.....",
                             "  Check .CFG, lines 4 & 5.", "[pause 3]"};
const Events bad_colour{"", "  ERROR in your Color Description.", "  Check .CFG, lines 6 & 7", "[pause 3]"};
const Events data_unreadable{"", "  ERROR ! Cannot open .DAT file.",
                             "  Check to see if it exists and check .CFG, line 2.", "[pause 3]"};

Events join(Events first, const Events& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

struct RunCase {
  const char* what;
  std::map<std::string, std::string> files;
  Events after_banner;  // the colour set after the banner comes first
  Names opened;
};

TEST(Run, EveryFailureShowsTheMessageOfTheHandlerInForce) {
  const std::string data = "A line\r\n";
  const RunCase cases[] = {
      {"no configuration", {}, join({"[colour 7]"}, config_unreadable), {"LINEPIK.CFG"}},
      {"empty configuration", {{"LINEPIK.CFG", ""}}, join({"[colour 7]"}, config_unreadable), {"LINEPIK.CFG"}},
      {"one field", {{"LINEPIK.CFG", "Hello\r\n"}}, join({"[colour 7]"}, data_unreadable), {"LINEPIK.CFG"}},
      {"no screen file", {{"LINEPIK.CFG", config("", "", "nonsense")}}, join({"[colour 7]"}, no_screen_files),
       {"LINEPIK.CFG"}},
      {"bad title colour", {{"LINEPIK.CFG", config("s.ans", "", "black")}}, join({"[colour 7]"}, bad_colour),
       {"LINEPIK.CFG"}},
      {"empty line colour", {{"LINEPIK.CFG", config("", "s.txt", "white", "")}},
       join({"[colour 7]"}, bad_colour), {"LINEPIK.CFG"}},
      {"missing data file", {{"LINEPIK.CFG", config("s.ans", "s.txt")}}, join({"[colour 7]"}, data_unreadable),
       {"LINEPIK.CFG", "lines.dat"}},
      {"empty data file", {{"LINEPIK.CFG", config("s.ans", "s.txt")}, {"lines.dat", ""}},
       join({"[colour 7]"}, data_unreadable), {"LINEPIK.CFG", "lines.dat"}},
      {"empty title", {{"LINEPIK.CFG", crlf_lines({"", "lines.dat", "s.ans", "", "", "  ", "red", "red"})},
                       {"lines.dat", data}},
       join({"[colour 7]"}, data_unreadable), {"LINEPIK.CFG", "lines.dat"}},
      {"chosen line of spaces", {{"LINEPIK.CFG", config("s.ans", "s.txt")}, {"lines.dat", "    \r\n"}},
       join({"[colour 7]"}, data_unreadable), {"LINEPIK.CFG", "lines.dat"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    fake.files.contents = c.files;
    run(fake.platform());
    EXPECT_EQ(c.after_banner, fake.console.after_banner());
    EXPECT_EQ(c.opened, fake.files.opened);
    EXPECT_EQ(0, fake.files.open_now);
    EXPECT_LE(fake.files.most_open, 1);
    EXPECT_FALSE(fake.files.contents.count("s.ans"));
    EXPECT_FALSE(fake.files.contents.count("s.txt"));
    EXPECT_EQ(1u, fake.diagnostics.lines.size());
  }
}

TEST(Run, BannerComesFirstInLightCyanOnBlack) {
  FakePlatform fake;
  run(fake.platform());
  Events expected{"[text mode]", "[colour 11 0]", "[clear]", ""};
  for (auto line : banner_lines) {
    EXPECT_EQ(35u, line.size());
    expected.emplace_back(line);
  }
  expected.push_back("[colour 7]");
  EXPECT_EQ(expected, Events(fake.console.events.begin(), fake.console.events.begin() + 12));
}

const Events ansi_finished{"[colour 6]", "  ANSI screen finished........"};
const Events mono_finished{"[colour 5]", "  MONO screen finished.........", "[pause 2]", "[colour 7]", "",
                           "  DONE.............."};

TEST(Run, SuccessfulRunsShowTheirProgressLines) {
  const RunCase cases[] = {
      {"both screens", {{"LINEPIK.CFG", config("s.ans", "s.txt")}},
       join(join(join({"[colour 7]", "[pause 1]"}, ansi_finished), {"[pause 2]"}), join(mono_finished, {"[pause 3]"})),
       {"LINEPIK.CFG", "lines.dat", "s.ans", "s.txt"}},
      {"ANSI only", {{"LINEPIK.CFG", config("s.ans", "")}},
       join(join({"[colour 7]", "[pause 1]"}, ansi_finished), {"[pause 2]", "[pause 3]"}),
       {"LINEPIK.CFG", "lines.dat", "s.ans"}},
      {"MONO only", {{"LINEPIK.CFG", config("", "s.txt")}},
       join({"[colour 7]", "[pause 1]", "[pause 2]"}, join(mono_finished, {"[pause 3]"})),
       {"LINEPIK.CFG", "lines.dat", "s.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    fake.files.contents = c.files;
    fake.files.contents["lines.dat"] = "A line\r\n";
    run(fake.platform());
    EXPECT_EQ(c.after_banner, fake.console.after_banner());
    EXPECT_EQ(c.opened, fake.files.opened);
    EXPECT_LE(fake.files.most_open, 1);
    EXPECT_TRUE(fake.diagnostics.lines.empty());
  }
}

TEST(Run, ChoosesTheDrawnLineAndCentresIt) {
  FakePlatform fake;
  fake.clock.times = {{12, 0, 0, 0}, {12, 0, 0, 0}};  // the draw gives line 462
  std::string data;
  for (int n = 1; n <= 1000; ++n) data += "line " + std::to_string(n) + "\r\n";
  fake.files.contents["lines.dat"] = data;
  fake.files.contents["LINEPIK.CFG"] = config("", "s.txt");
  run(fake.platform());
  EXPECT_NE(std::string::npos, fake.files.contents["s.txt"].find("\r\n" + std::string(35, ' ') + "line 462\r\n"));
}

TEST(Run, SameFileForBothScreensEndsAsTheMonoScreen) {
  FakePlatform fake;
  fake.files.contents["LINEPIK.CFG"] = config("same", "same");
  fake.files.contents["lines.dat"] = "A line\r\n";
  run(fake.platform());
  EXPECT_TRUE(fake.files.contents["same"].starts_with("first\r\n"));
  EXPECT_EQ(fake.files.contents["same"].find('\x1b'), std::string::npos);
}

TEST(Run, AFailedScreenLeavesTheOldScreensAndStopsTheRun) {
  {
    SCOPED_TRACE("ANSI screen fails: no MONO screen, message in white");
    FakePlatform fake;
    fake.files.contents["LINEPIK.CFG"] = config("s.ans", "s.txt");
    fake.files.contents["lines.dat"] = "A line\r\n";
    fake.files.contents["s.txt"] = "old";
    fake.files.write_limit["s.ans"] = 30;
    run(fake.platform());
    EXPECT_EQ(join({"[colour 7]", "[pause 1]"}, data_unreadable), fake.console.after_banner());
    EXPECT_FALSE(fake.files.contents.count("s.ans"));
    EXPECT_EQ("old", fake.files.contents["s.txt"]);
    EXPECT_EQ(0, fake.files.open_now);
  }
  {
    SCOPED_TRACE("MONO screen fails after the ANSI one: message in brown");
    FakePlatform fake;
    fake.files.contents["LINEPIK.CFG"] = config("s.ans", "s.txt");
    fake.files.contents["lines.dat"] = "A line\r\n";
    fake.files.refuse_open.insert("s.txt");
    run(fake.platform());
    EXPECT_EQ(join(join({"[colour 7]", "[pause 1]"}, ansi_finished), join({"[pause 2]"}, data_unreadable)),
              fake.console.after_banner());
    EXPECT_EQ(23u, static_cast<std::size_t>(std::count(fake.files.contents["s.ans"].begin(),
                                                       fake.files.contents["s.ans"].end(), '\n')));
  }
}

// A screen that fails at any point, created, written or put in place,
// leaves the old one exactly as it was and shows the data-file message in
// the colour in force; the cause names the screen.
TEST(Run, AScreenFailingAtEachPointKeepsTheOldOne) {
  struct Case {
    const char* what;
    std::function<void(FakeFiles&, const std::string&)> fail;
    const char* cause;
  } const cases[] = {
      {"refused at creation", [](FakeFiles& f, const std::string& n) { f.refuse_open.insert(n); },
       "cannot create screen file NAME: Permission denied"},
      {"no byte written", [](FakeFiles& f, const std::string& n) { f.write_limit[n] = 0; },
       "cannot write screen file NAME: No space left on device"},
      {"cut in line 11", [](FakeFiles& f, const std::string& n) { f.write_limit[n] = 30; },
       "cannot write screen file NAME: No space left on device"},
      {"cut in the last line", [](FakeFiles& f, const std::string& n) { f.write_limit[n] = 180; },
       "cannot write screen file NAME: No space left on device"},
      {"not put in place", [](FakeFiles& f, const std::string& n) { f.refuse_commit.insert(n); },
       "cannot save screen file NAME: refused by the fake"},
  };
  for (const auto& c : cases) {
    for (const std::string name : {"s.ans", "s.txt"}) {
      SCOPED_TRACE(std::string(c.what) + ", " + name);
      FakePlatform fake;
      fake.files.contents["LINEPIK.CFG"] = config("s.ans", "s.txt");
      fake.files.contents["lines.dat"] = "A line\r\n";
      fake.files.contents["s.ans"] = "old ansi";
      fake.files.contents["s.txt"] = "old mono";
      c.fail(fake.files, name);
      run(fake.platform());
      const bool ansi = name == "s.ans";
      const Events before = ansi ? Events{"[colour 7]", "[pause 1]"}
                                 : join(join({"[colour 7]", "[pause 1]"}, ansi_finished), {"[pause 2]"});
      EXPECT_EQ(join(before, data_unreadable), fake.console.after_banner());
      EXPECT_EQ(ansi ? "old ansi" : "old mono", fake.files.contents[name]);
      if (ansi) {
        EXPECT_EQ("old mono", fake.files.contents["s.txt"]);
      }
      std::string cause = c.cause;
      cause.replace(cause.find("NAME"), 4, name);
      EXPECT_EQ(Names{cause}, fake.diagnostics.lines);
      EXPECT_EQ(0, fake.files.open_now);
    }
  }
}

TEST(Run, ADataFileChangedDuringTheDrawShowsNoCutLine) {
  FakePlatform fake;
  fake.files.contents["LINEPIK.CFG"] = config("s.ans", "s.txt");
  fake.files.contents["lines.dat"] = "The only line\r\n";
  fake.clock.on_read = [&] { fake.files.rewrite("lines.dat", "The only li"); };
  run(fake.platform());
  EXPECT_EQ(join({"[colour 7]"}, data_unreadable), fake.console.after_banner());
  EXPECT_EQ((Names{"lines.dat changed while it was read"}), fake.diagnostics.lines);
  EXPECT_FALSE(fake.files.contents.count("s.ans"));
  EXPECT_FALSE(fake.files.contents.count("s.txt"));
}

}  // namespace
}  // namespace linepik
