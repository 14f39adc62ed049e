#pragma once

// Test-only fakes behind the platform seam. They never sleep and never touch
// the disk; they record what a user would have seen and what was opened.

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/platform.h"

namespace linepik {

using Events = std::vector<std::string>;
using Names = std::vector<std::string>;

// Records, in order: each console line as plain text, and "[colour F]",
// "[colour F B]", "[clear]", "[text mode]", "[pause N]" between them.
struct FakeConsole {
  Events events;
  std::string pending;  // text written since the last line end
  bool line_open = false;

  Console console();
  // The events after the banner's last line.
  Events after_banner() const;
};

struct FakeFiles {
  std::map<std::string, std::string> contents;
  Names opened;                       // every open, reading or writing, in order
  std::set<std::string> refuse_open;  // names the "system" refuses
  std::map<std::string, std::size_t> write_limit;  // a write past this many bytes fails
  std::map<std::string, std::size_t> read_error_at;  // reading at this offset fails
  std::size_t largest_read = 1 << 20;  // at most this many bytes per read call
  int open_now = 0;
  int most_open = 0;  // the most files open at one moment
  bool close_all_called = false;

  Files files();

 private:
  struct Open {
    std::string name;
    std::size_t position = 0;
    bool writing = false;
  };
  std::map<FileId, Open> open_;
  FileId next_id_ = 3;
  std::optional<FileId> open(const std::string& name, bool writing);
};

// Hands out the scripted times in order, then moves on from the last one
// a hundredth of a second per read.
struct FakeClock {
  std::vector<TimeOfDay> times{{12, 0, 0, 0}};
  std::size_t reads = 0;

  Clock clock();
};

struct FakePlatform {
  FakeConsole console;
  FakeFiles files;
  FakeClock clock;
  Names diagnostics;

  FakePlatform() = default;
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  // The seam, bound to this object: it must outlive every use.
  Platform platform();
};

// Joins the lines, each ended by CR LF.
std::string crlf_lines(const std::vector<std::string>& lines);

}  // namespace linepik
