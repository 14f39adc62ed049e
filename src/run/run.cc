#include "run/run.h"

#include <optional>

#include "choice/line_reader.h"
#include "choice/random_generator.h"
#include "config/colour.h"
#include "config/read_settings.h"
#include "run/banner.h"
#include "screens/prepare_text.h"
#include "screens/screen_files.h"

namespace linepik {
namespace {

constexpr int ansi_foreground = 6;  // brown
constexpr int mono_foreground = 5;  // magenta

void show_ansi_finished(const Console& console) {
  console.set_colour(ansi_foreground, std::nullopt);
  write_line(console, "  ANSI screen finished........");
}

void show_mono_finished(const Console& console) {
  console.set_colour(mono_foreground, std::nullopt);
  write_line(console, "  MONO screen finished.........");
  console.pause_seconds(2);
  console.set_colour(message_foreground, std::nullopt);
  write_line(console, "");
  write_line(console, "  DONE..............");
}

// The stages in their fixed order. `handler` is the failure handler in
// force; it changes only where the sequence says so.
void run_stages(const Platform& platform, Failure& handler) {
  const Console& console = platform.console;
  const Files& files = platform.files;

  handler = Failure::config_unreadable;
  const Settings settings = read_settings(files, [&] { handler = Failure::data_unreadable; });

  handler = Failure::no_screen_files;
  check_screen_files(settings);

  handler = Failure::bad_colour;
  const Text title_sgr = resolve_colour(settings.title_colour);
  const Text line_sgr = resolve_colour(settings.line_colour);

  // From here to the very end every failure is a data-file failure.
  handler = Failure::data_unreadable;
  const std::int16_t line_count = count_lines(files, settings.data_file);
  RandomGenerator generator;
  const std::int16_t line_number = choose_line_number(generator, platform.clock, line_count);
  const Text chosen_line = read_line_at(files, settings.data_file, line_number);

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

void report_failure(const Console& console, Failure failure) {
  write_line(console, "");
  switch (failure) {
    case Failure::config_unreadable:
      write_line(console, "  ERROR ! Cannot open LINEPIK.CFG file.");
      write_line(console, "  Make sure it exists in Dir. with .Exe");
      break;
    case Failure::no_screen_files:
      write_line(console, "  ERROR ! No File Names Given In CFG.");
      write_line(console, "  You Must Have At Least One.....");
      console.write_text("  Check .CFG, lines 4 & 5.");
      write_line(console, "");
      break;
    case Failure::bad_colour:
      write_line(console, "  ERROR in your Color Description.");
      write_line(console, "  Check .CFG, lines 6 & 7");
      break;
    case Failure::data_unreadable:
      write_line(console, "  ERROR ! Cannot open .DAT file.");
      write_line(console, "  Check to see if it exists and check .CFG, line 2.");
      break;
  }
}

int finish(const Platform& platform) {
  platform.files.close_all();
  platform.console.pause_seconds(3);
  return 0;
}

int run(const Platform& platform) {
  show_banner(platform.console);
  platform.console.set_colour(message_foreground, std::nullopt);

  // The handler in force picks the message, not the cause: whatever a stage
  // throws, memory exhaustion included, ends in the same report.
  Failure handler = Failure::config_unreadable;
  try {
    run_stages(platform, handler);
  } catch (const std::exception& error) {
    platform.diagnose(error.what());
    report_failure(platform.console, handler);
  } catch (...) {
    platform.diagnose("unknown failure");
    report_failure(platform.console, handler);
  }
  return finish(platform);
}

}  // namespace linepik
