#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <string>

#include "common/platform.h"
#include "posix/safe_path.h"

namespace linepik {

// The calls of a screen that no test can arrange for real, the system's
// own unless a test stands in for them: the looks that decide between
// replacing a screen and writing it in place (another run's rename over
// the name can make them report a file of no link), the syncs and the
// rename that put a screen on the disk, in that order, and the clock and
// pauses that a wait for a file's holder is measured by, and the name of
// each temporary tried. Each returns as the system call it stands for
// does, errno set.
class ScreenCalls {
 public:
  virtual ~ScreenCalls() = default;
  virtual int look_at_name(int directory, const char* name, struct stat* status);
  virtual int look_at_descriptor(int fd, struct stat* status);
  // fsync(2) of a screen's file or of its directory.
  virtual int sync(int fd);
  virtual int rename(int directory, const char* from, const char* to);
  // poll(2) for `fd` to take bytes, at most `milliseconds` long.
  virtual int wait_writable(int fd, int milliseconds);
  virtual void pause(std::chrono::milliseconds span);
  virtual std::chrono::steady_clock::time_point now();
  // A fresh leaf name for a temporary beside the screen.
  virtual std::string temporary_leaf();
};

// A screen to be written under `name`, replaced whole or written in place
// as the file there calls for; null, with `error`, when refused. A
// directory in `swept` has been cleared of killed runs' temporaries
// already; one cleared now joins it.
// The screen keeps `calls` until it goes.
std::unique_ptr<ScreenFile> create_screen_file(const Text& name, SeenDirectories& swept, std::string& error,
                                               ScreenCalls& calls);

// Whether create_screen_file could write `name` now, asked without
// creating or opening anything for writing; false, with `error`, if not.
// `by_rule`, when given, is set when a rule of trust refuses it (a link
// that may not be followed, what a root run writes through no name of).
bool screen_could_be_written(const Text& name, std::string& error, bool* by_rule = nullptr);

// Whether `name` leads to a mount point of its own, which a run writes in
// place; what the run and the checker then say, after the screen's name.
bool is_mounted_screen(const Text& name);
std::string mount_point_note();

}  // namespace linepik
