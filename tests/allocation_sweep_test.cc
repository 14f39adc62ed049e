// Whole runs on the real POSIX files, each with one allocation made to
// fail: the first run's first, the next run's second, and so on until a
// run makes no allocation that fails. Whatever allocation fails, the run
// must show a message or DONE, end failed unless it showed DONE, leave
// each screen old or new and whole (in place: what had reached it), and
// leave no temporary file and no descriptor open.
//
// It is built with tests/support/failing_allocation.cc, which replaces the
// global operator new, so it is a program of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "posix/posix_files.h"
#include "run/run.h"
#include "support/expected_output.h"
#include "support/failing_allocation.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace linepik {
namespace {

namespace fs = std::filesystem;
using testing::allocation_failure;
using testing::usual_config;
using testing::usual_line;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::vector<std::string> temporaries(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".linepik-") && name.ends_with(".tmp")) names.push_back(name);
  }
  return names;
}

std::size_t open_descriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

bool shows(const Events& events, const std::string& line) {
  return std::find(events.begin(), events.end(), line) != events.end();
}

bool shows_error_message(const Events& events) {
  return std::any_of(events.begin(), events.end(), [](const std::string& e) { return e.starts_with("  ERROR"); });
}

// The run's directory is the current one, as for the program.
class AllocationSweep : public ::testing::Test {
 protected:
  AllocationSweep() { fs::current_path(dir_); }
  ~AllocationSweep() override { fs::current_path(before_); }

  struct Figures {
    long allocations = 0;  // that a whole run makes
    int leftovers = 0;     // runs that left a temporary
    int silent = 0;        // runs that showed neither a message nor DONE
    int open_left = 0;     // runs that left a descriptor open
  };

  enum class Layout {
    no_screens,  // both made anew
    replaced,    // screens of an earlier run, replaced whole
    in_place,    // the ANSI name a link, the MONO file of two links: both written in place
  };

  void lay_out(Layout layout) const {
    write_file(dir_ / "LINEPIK.CFG", usual_config);
    write_file(dir_ / "lines.dat", "A line\r\n");
    for (const char* name : {"screen.ans", "screen.txt", "ansi.target", "mono.link"}) fs::remove(dir_ / name);
    if (layout == Layout::replaced) {
      write_file(dir_ / "screen.ans", old_ansi);
      write_file(dir_ / "screen.txt", old_mono);
    } else if (layout == Layout::in_place) {
      write_file(dir_ / "ansi.target", old_ansi);
      fs::create_symlink("ansi.target", dir_ / "screen.ans");
      write_file(dir_ / "screen.txt", old_mono);
      fs::create_hard_link(dir_ / "screen.txt", dir_ / "mono.link");
    }
  }

  // What a run that failed may leave of a screen: the old one, or the new
  // one whole; in place, what had reached the file of the new one.
  static bool kept_or_replaced(Layout layout, const fs::path& name, const std::string& old_screen,
                               const std::string& new_screen) {
    const std::string now = read_file(name);
    switch (layout) {
      case Layout::no_screens:
        return !fs::exists(name) || now == new_screen;
      case Layout::replaced:
        return now == old_screen || now == new_screen;
      case Layout::in_place:
        return fs::is_symlink(name) == (name.filename() == "screen.ans") &&
               (now == old_screen || new_screen.starts_with(now));
    }
    return false;
  }

  Figures sweep(Layout layout) {
    Figures figures;
    for (long n = 1;; ++n) {
      SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
      lay_out(layout);
      const std::size_t descriptors = open_descriptors();
      FakePlatform fake;
      RunResult result{};
      {
        // The files of one run, which hold its current directory while it
        // lasts.
        PosixFiles files;
        const Platform platform{fake.console, files, fake.clock, fake.diagnostics};
        allocation_failure.start(n);
        result = run(platform);
        allocation_failure.stop();
      }
      const Events& events = fake.console.events;
      const bool done = shows(events, done_line);
      if (!allocation_failure.failed) {
        figures.allocations = n - 1;
        EXPECT_TRUE(done);
        EXPECT_EQ(RunResult::succeeded, result);
        EXPECT_EQ(new_ansi, read_file(dir_ / "screen.ans"));
        EXPECT_EQ(new_mono, read_file(dir_ / "screen.txt"));
        return figures;
      }

      const std::vector<std::string> left = temporaries(dir_);
      if (!left.empty()) ++figures.leftovers;
      EXPECT_TRUE(left.empty()) << left.front();
      for (const auto& name : left) fs::remove(dir_ / name);
      const std::size_t open_after = open_descriptors();
      if (open_after != descriptors) ++figures.open_left;
      EXPECT_EQ(descriptors, open_after);

      // Before the colour change that follows the banner no handler is in
      // force: the cause alone is said then.
      const bool before_handler = !shows(events, "[colour 7]");
      const bool said = done || shows_error_message(events) ||
                        (before_handler && fake.diagnostics.lines == Names{"out of memory"});
      if (!said) ++figures.silent;
      EXPECT_TRUE(said) << "console: " << ::testing::PrintToString(events);
      // A warning lost to the failed allocation leaves the run succeeded.
      EXPECT_EQ(done ? RunResult::succeeded : RunResult::failed, result);

      EXPECT_TRUE(kept_or_replaced(layout, dir_ / "screen.ans", old_ansi, new_ansi)) << read_file(dir_ / "screen.ans");
      EXPECT_TRUE(kept_or_replaced(layout, dir_ / "screen.txt", old_mono, new_mono)) << read_file(dir_ / "screen.txt");
      if (done) {
        EXPECT_EQ(new_ansi, read_file(dir_ / "screen.ans"));
        EXPECT_EQ(new_mono, read_file(dir_ / "screen.txt"));
      }
    }
  }

  const std::string old_ansi = "old ANSI\r\n";
  const std::string old_mono = "old MONO\r\n";
  const std::string new_ansi = ansi_screen(usual_line);
  const std::string new_mono = mono_screen(usual_line);
  const fs::path before_ = fs::current_path();
  testing::TempDir scratch_;
  const fs::path dir_ = scratch_.path;
};

TEST_F(AllocationSweep, EachFailedAllocationEndsTheRunCleanly) {
  const struct {
    const char* what;
    Layout layout;
  } layouts[] = {
      {"new screens", Layout::no_screens},
      {"replaced screens", Layout::replaced},
      {"screens written in place", Layout::in_place},
  };
  for (const auto& c : layouts) {
    SCOPED_TRACE(c.what);
    const Figures figures = sweep(c.layout);
    std::cout << c.what << ": allocations swept " << figures.allocations << ", runs that left a temporary "
              << figures.leftovers << ", runs without a message " << figures.silent
              << ", runs that left a descriptor open " << figures.open_left << '\n';
    EXPECT_GT(figures.allocations, 0) << "operator new was not counted";
  }
}

}  // namespace
}  // namespace linepik
