#pragma once

// Fakes behind the platform seam, for tests only. They never sleep and
// never touch the disk; they record what a user would have seen and what
// was opened, and can fail any call.

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/platform.h"
#include "support/expected_output.h"

namespace linepik {

using Events = std::vector<std::string>;
using Names = std::vector<std::string>;

// Records, in order: each console line as plain text, and "[colour F]",
// "[colour F B]", "[clear]", "[text mode]", "[pause N]" between them.
class FakeConsole final : public Console {
 public:
  Events events;
  std::string pending;  // text written since the last line end

  void enter_text_mode() override;
  void set_colour(int foreground, std::optional<int> background) override;
  void clear_screen() override;
  void write_text(std::string_view text) override;
  void write_line(std::string_view text) override;
  void pause_seconds(int seconds) override;

  // The events after the banner's last line.
  Events after_banner() const;
};

// Files in memory. A screen replaces its name's content whole when it is
// committed, and leaves it untouched when it is not.
class FakeFiles final : public Files {
 public:
  std::map<std::string, std::string> contents;
  Names opened;                                    // every open, reading or screen, in order
  Names checked;                                   // every check_screen, in order
  std::set<std::string> refuse_open;               // names the "system" refuses
  std::map<std::string, std::size_t> write_limit;  // a screen write past this many bytes fails
  std::set<std::string> refuse_commit;             // putting these screens in place fails
  std::set<std::string> refuse_add_name;           // add_name refuses to make these names
  std::set<std::string> unsynced_commit;           // in place, but their directory's sync fails
  std::map<std::string, std::string> commit_note;  // in place, with this note
  std::set<std::string> refuse_check;              // check_screen refuses these names
  std::map<std::string, std::string> check_in_place;  // check_screen: written in place, for this reason
  std::map<std::string, std::string> check_untrusted;  // check_screen: refused by a rule of trust, for this reason
  std::map<std::string, std::size_t> read_error_at;  // reading at this offset fails
  std::size_t largest_read = 1 << 20;              // at most this many bytes per read call
  std::size_t parallel_reads = 1;                  // what every file opened says of itself
  // A name that leads to the file of another name, as a link or a second
  // name of a file does; every other name is a file of its own.
  std::map<std::string, std::string> same_file;
  int open_now = 0;
  int most_open = 0;  // the most files open at one moment

  // Changes a file's content as a writer would, giving it a new stamp.
  void rewrite(const std::string& name, const std::string& bytes);

  std::unique_ptr<InputFile> open_for_reading(const Text& name, std::string& error) override;
  std::unique_ptr<ScreenFile> create_screen(const Text& name, std::string& error) override;
  ScreenTarget check_screen(const Text& name, std::string& error) override;
  std::optional<FileIdentity> identity_of(const Text& name) override;
  // The kept name a file of its own with the content as it is, as a second
  // name is once a screen replaces the first.
  bool add_name(const Text& name, const Text& kept, std::string& error) override;
  void remove_name(const Text& kept) override;

 private:
  friend class FakeInputFile;
  friend class FakeScreenFile;
  FileIdentity identity_of_file(const std::string& name);
  std::map<std::string, std::int64_t> versions_;
  std::map<std::string, std::uint64_t> identities_;  // each file's number, given when first asked
  bool opens(const std::string& name, std::string& error);
  void closes() { --open_now; }
};

// Hands out the scripted times in order, then moves on from the last one
// a hundredth of a second per read, or stays at it when it `stands_still`,
// or hands out the script again and again when it `repeats_script` (a
// clock set back and forth); for a million reads, in either of these: a
// draw that spins on it throws. `on_read`, when
// set, runs before each read: the draw reads the clock between the data
// file's two passes. A sleep takes no time: it counts, runs `on_sleep`
// (where a test can move the clock on) and says it slept `sleep_span`.
class FakeClock final : public Clock {
 public:
  std::vector<TimeOfDay> times{{12, 0, 0, 0}};
  bool stands_still = false;
  bool repeats_script = false;
  std::size_t reads = 0;
  std::function<void()> on_read;
  std::size_t sleeps = 0;
  std::chrono::milliseconds sleep_span{10};
  std::function<void()> on_sleep;

  TimeOfDay time_of_day() override;
  std::chrono::milliseconds sleep_briefly() override;
};

class FakeDiagnostics final : public Diagnostics {
 public:
  Names lines;
  Names warnings;
  void line(std::string_view text) override { lines.emplace_back(text); }
  void warning(std::string_view text) override { warnings.emplace_back(text); }
};

struct FakePlatform {
  FakeConsole console;
  FakeFiles files;
  FakeClock clock;
  FakeDiagnostics diagnostics;

  Platform platform() { return {console, files, clock, diagnostics}; }
};

}  // namespace linepik
