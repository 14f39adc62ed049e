#include "run/run.h"

#include <cstddef>
#include <cstdlib>
#include <new>
#include <optional>

#include "choice/data_file.h"
#include "choice/random_generator.h"
#include "config/colour.h"
#include "config/read_settings.h"
#include "common/log_text.h"
#include "run/banner.h"
#include "screens/prepare_text.h"
#include "screens/screen_files.h"

namespace linepik {
namespace {

constexpr int ansi_foreground = 6;  // brown
constexpr int mono_foreground = 5;  // magenta

void show_ansi_finished(Console& console) {
  console.set_colour(ansi_foreground, std::nullopt);
  console.write_line("  ANSI screen finished........");
}

void show_mono_finished(Console& console) {
  console.set_colour(mono_foreground, std::nullopt);
  console.write_line("  MONO screen finished.........");
  console.pause_seconds(2);
  console.set_colour(message_foreground, std::nullopt);
  console.write_line("");
  console.write_line("  DONE..............");
}

// Memory held back for the end of a run. The first allocation that fails
// gives it back and fails, so that the failure can still be thrown, its
// message shown and its cause written, however little memory is left.
class MemoryReserve {
 public:
  // malloc, not a nothrow new: that one throws inside, and a throw with no
  // memory left ends the process.
  MemoryReserve() : previous_(std::set_new_handler(release)) { reserve_ = std::malloc(reserve_size); }
  ~MemoryReserve() {
    std::set_new_handler(previous_);
    std::free(reserve_);
    reserve_ = nullptr;
  }
  bool held() const { return reserve_ != nullptr; }
  MemoryReserve(const MemoryReserve&) = delete;
  MemoryReserve& operator=(const MemoryReserve&) = delete;

 private:
  static constexpr std::size_t reserve_size = 16 * 1024;
  static inline void* reserve_ = nullptr;

  static void release() {
    std::free(reserve_);
    reserve_ = nullptr;
    std::set_new_handler(nullptr);
    throw std::bad_alloc();
  }

  std::new_handler previous_;
};

// The message of the handler in force, if one is, then the cause. A failure
// while they are shown (memory exhausted again) ends the report, not the run.
void report(const Platform& platform, const std::optional<Failure>& handler, const char* cause) noexcept {
  try {
    if (handler) report_failure(platform.console, *handler);
    platform.diagnostics.line(log_line(cause));
  } catch (...) {
  }
}

// The stages in their fixed order. `handler` is the failure handler in
// force; it changes only where the sequence says so.
void run_stages(const Platform& platform, std::optional<Failure>& handler) {
  Console& console = platform.console;
  Files& files = platform.files;

  handler = Failure::config_unreadable;
  const Settings settings = read_settings(files, [&] { handler = Failure::data_unreadable; });

  handler = Failure::no_screen_files;
  check_screen_files(settings);

  handler = Failure::bad_colour;
  const Text title_sgr = resolve_colour(settings.title_colour);
  const Text line_sgr = resolve_colour(settings.line_colour);

  // From here to the very end every failure is a data-file failure.
  handler = Failure::data_unreadable;
  Text chosen_line;
  {
    DataFile data = open_data_file(files, settings.data_file);
    const std::int16_t line_count = count_lines(data).lines;
    RandomGenerator generator;
    const std::int16_t line_number = choose_line_number(generator, platform.clock, line_count);
    chosen_line = read_line_at(data, line_number);
  }  // closed before any screen is opened

  const ScreenText title = prepare_text(assemble_title(settings.title_left, settings.title_right));
  const ScreenText line = prepare_text(chosen_line);

  console.pause_seconds(1);
  if (!settings.ansi_file.empty()) {
    write_ansi_screen(files, settings.ansi_file, title, line, title_sgr, line_sgr);
    show_ansi_finished(console);
  }
  console.pause_seconds(2);
  if (!settings.mono_file.empty()) {
    write_mono_screen(files, settings.mono_file, settings.mono_first_line, title, line);
    show_mono_finished(console);
  }
}

}  // namespace

void report_failure(Console& console, Failure failure) {
  console.write_line("");
  switch (failure) {
    case Failure::config_unreadable:
      console.write_line("  ERROR ! Cannot open LINEPIK.CFG file.");
      console.write_line("  Make sure it exists in Dir. with .Exe");
      break;
    case Failure::no_screen_files:
      console.write_line("  ERROR ! No File Names Given In CFG.");
      console.write_line("  You Must Have At Least One.....");
      console.write_text("  Check .CFG, lines 4 & 5.");
      console.write_line("");
      break;
    case Failure::bad_colour:
      console.write_line("  ERROR in your Color Description.");
      console.write_line("  Check .CFG, lines 6 & 7");
      break;
    case Failure::data_unreadable:
      console.write_line("  ERROR ! Cannot open .DAT file.");
      console.write_line("  Check to see if it exists and check .CFG, line 2.");
      break;
  }
}

void finish(Console& console) { console.pause_seconds(3); }

void run(const Platform& platform) {
  const MemoryReserve reserve;
  if (!reserve.held()) {
    platform.diagnostics.line("not enough memory to start a run");
    finish(platform.console);
    return;
  }
  // The handler in force picks the message, not the cause: whatever a stage
  // throws, memory exhaustion included, ends in the same report. The cause
  // follows the message, so that at a terminal the message stands where
  // the run's layout puts it. No handler is in force during the banner: a
  // failure there ends the run with its cause alone.
  std::optional<Failure> handler;
  try {
    show_banner(platform.console);
    platform.console.set_colour(message_foreground, std::nullopt);
    run_stages(platform, handler);
  } catch (const std::exception& error) {
    report(platform, handler, error.what());
  } catch (...) {
    report(platform, handler, "unknown failure");
  }
  finish(platform.console);
}

}  // namespace linepik
