#pragma once

// The platform seam: small interfaces that src/posix and src/windows
// implement for the program and tests/support fakes for the tests. Nothing
// above this seam includes a system header.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"

namespace linepik {

// Bytes to the process's standard output or standard error, as they are.
// A write that fails is the implementation's to handle: it retries what a
// signal interrupted or wrote in part, and gives up on what the system
// refuses (a closed pipe, a full disk), which must not end the run. What
// was given up is kept, for a program whose output is its job.
class Output {
 public:
  virtual ~Output() = default;
  virtual void write_out(std::string_view bytes) = 0;
  virtual void write_err(std::string_view bytes) = 0;
  // The system's reason for the first write to standard output, or to
  // standard error, given up before its last byte; empty while none was.
  virtual std::string out_failure() const = 0;
  virtual std::string err_failure() const = 0;
};

// The console is only ever written to. Colours are indexes of the
// 16-colour text palette.
class Console {
 public:
  virtual ~Console() = default;
  virtual void enter_text_mode() = 0;
  // Sets the foreground, and the background too when one is given.
  virtual void set_colour(int foreground, std::optional<int> background) = 0;
  virtual void clear_screen() = 0;
  // Code page 437 bytes at the cursor.
  virtual void write_text(std::string_view text) = 0;
  // The text, then a line end.
  virtual void write_line(std::string_view text) = 0;
  // Each of the lines, then a line end, as write_line writes them; where
  // the console can, in one write, as one line is.
  virtual void write_lines(std::span<const std::string_view> lines) {
    for (const std::string_view line : lines) write_line(line);
  }
  // Waits that many seconds, or until a key is pressed; never reads the key.
  virtual void pause_seconds(int seconds) = 0;
};

// What tells a file's content apart from an earlier one: a file rewritten or
// replaced while it is read has another size or modification time.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

// What tells one file from every other, whatever name leads to it: the
// device and inode on POSIX, the volume and file index on Windows.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  bool operator==(const FileIdentity&) const = default;
};

// A regular file open for reading; closed when the handle goes.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // Up to `size` bytes from `offset`: the count, 0 at the end of the file,
  // nullopt on a read error with the system's reason in `error`. Safe to
  // call from several threads at once.
  virtual std::optional<std::size_t> read_at(std::uint64_t offset, char* into, std::size_t size,
                                             std::string& error) = 0;
  // The size and modification time now; nullopt, with `error`, when refused.
  virtual std::optional<FileStamp> stamp(std::string& error) = 0;
  // How many threads can read the file side by side to good effect: the
  // processors the process may run on. 1 keeps all reading on the caller.
  virtual std::size_t parallel_reads() { return 1; }
  // The file held open; nullopt when the system cannot tell.
  virtual std::optional<FileIdentity> identity() = 0;
};

// How long a screen waits for whatever holds its file (another writer's
// lock, a FIFO's reader that takes nothing, a program that has the old
// screen open) before create_screen or write gives up: an unattended run
// must end, whatever holds the file. Every ScreenFile keeps this promise.
inline constexpr std::chrono::seconds screen_wait_bound{10};

// The bound as a cause says it: "10 s".
inline std::string screen_wait_bound_text() { return std::to_string(screen_wait_bound.count()) + " s"; }

// A screen being written. Readers of the name see the old screen until
// commit puts the new one in its place; a handle dropped before commit
// leaves the old screen as it was, or no file where there was none. What
// must be written in place (a device, a FIFO, the run's own output, a
// mount point, a file of several names) is written as the bytes come: a
// file there keeps its old screen when the disk is full, and the new
// screen's start on the old one's rest when a later write fails.
class ScreenFile {
 public:
  virtual ~ScreenFile() = default;
  // Every byte, or false with the system's reason in `error`.
  virtual bool write(std::string_view bytes, std::string& error) = 0;
  // On the disk and in place under its name, then closed; false, with
  // `error`, when it is not in place, the old screen as it was.
  virtual bool commit(std::string& error) = 0;
  // After a commit that put the screen in place: why it may not be on the
  // disk yet (its directory could not be synced), or empty.
  virtual std::string unsynced() const { return {}; }
  // After a commit that put the screen in place: what the user should know
  // of how it was kept, said after its name (that it was written in place,
  // and why; what of the old file the new one could not keep), or empty.
  virtual std::string note() const { return {}; }
};

// What a screen's name leads to, as check_screen finds it.
enum class ScreenTarget {
  file,     // a file, or a name not there yet: the screen is kept there
  device,   // a device that takes the screen in place, keeping no file: `error` names it
  descriptor,  // a descriptor of the process itself (/dev/stdout): what it is in the run
               // is the job's, not the checker's; `error` is its number
  refused,  // create_screen refuses it now: its directory is missing or may not be
            // written, or the file may not be; `error` says why
  untrusted,  // create_screen refuses it by a rule of whom it trusts (a link
              // another user may have placed, what a root run writes through
              // no name of): `error` says why, and the fix where there is one
  unfit,    // a run fails on it, or does unless another program reads it
            // then (a FIFO): `error` says why
  in_place, // a file that a run writes in place, not replaced whole: `error`
            // says why, as the run's note does
};

// What create_screen says of a screen whose name leads to a file kept off
// (keep_screens_off), on every platform.
inline std::string screen_over_input_cause() {
  return "it leads to a file this run read (LINEPIK.CFG or the data file), which a screen written there would "
         "replace: name another file for the screen";
}

class Files {
 public:
  virtual ~Files() = default;
  // An existing regular file, a relative name from the current directory;
  // null, with the system's reason in `error`, when refused.
  virtual std::unique_ptr<InputFile> open_for_reading(const Text& name, std::string& error) = 0;
  // A screen to be written under `name`; null, with `error`, when refused.
  virtual std::unique_ptr<ScreenFile> create_screen(const Text& name, std::string& error) = 0;
  // What create_screen would meet at `name` now, asked without creating,
  // opening for writing or changing anything.
  virtual ScreenTarget check_screen(const Text& name, std::string& error) = 0;
  // The file `name` leads to now, its links followed, opened for neither
  // reading nor writing; nullopt when there is none or the system cannot
  // tell.
  virtual std::optional<FileIdentity> identity_of(const Text& name) = 0;
  // The files that no screen created from here on may take the place of
  // (what the run read, as it was opened): where the platform can tell,
  // create_screen refuses a screen whose name leads to one of them by the
  // very walk and file it would write, not by a name looked up again.
  virtual void keep_screens_off(const std::vector<FileIdentity>& files) { static_cast<void>(files); }
  // A second name, `kept`, for the file `name` leads to (its links
  // followed), made only where nothing has that name yet: the file as it
  // is, its owner, modes and times, stays under `kept` when a screen is
  // then put in place under `name`. False, with `error`, when refused, or
  // where the file system gives a file no second name.
  virtual bool add_name(const Text& name, const Text& kept, std::string& error) {
    static_cast<void>(name);
    static_cast<void>(kept);
    error = "no second name can be given to a file here";
    return false;
  }
  // Takes away a name add_name made, when what it was made for failed.
  virtual void remove_name(const Text& kept) { static_cast<void>(kept); }
};

struct TimeOfDay {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
};

inline constexpr int hundredths_per_day = 24 * 60 * 60 * 100;

// Hundredths of a second since midnight: below hundredths_per_day.
inline int hundredths_of_day(const TimeOfDay& time) {
  return ((time.hours * 60 + time.minutes) * 60 + time.seconds) * 100 + time.hundredths;
}

// The time of day `hundredths` after midnight, below hundredths_per_day:
// the inverse of hundredths_of_day.
inline TimeOfDay time_at(int hundredths) {
  return {hundredths / 360000, hundredths / 6000 % 60, hundredths / 100 % 60, hundredths % 100};
}

class Clock {
 public:
  virtual ~Clock() = default;
  // The local time of day, to the hundredth of a second.
  virtual TimeOfDay time_of_day() = 0;
  // Sleeps a short while, about a hundredth of a second, and says how long
  // it slept, counted by what a time of day that stands still, or is faked
  // to, does not stop.
  virtual std::chrono::milliseconds sleep_briefly() = 0;
};

// Lines for the user beside the console, each one line of printable text;
// never on the console itself.
class Diagnostics {
 public:
  virtual ~Diagnostics() = default;
  // The cause of a failure.
  virtual void line(std::string_view text) = 0;
  // A likely mistake in a run that went on as usual.
  virtual void warning(std::string_view text) = 0;
};

// The seam as one run sees it.
struct Platform {
  Console& console;
  Files& files;
  Clock& clock;
  Diagnostics& diagnostics;
  // The current directory as the system names it, where LINEPIK.CFG is
  // looked for; empty when the system cannot tell.
  std::string_view directory = {};
};

}  // namespace linepik
