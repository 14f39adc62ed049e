#include "run/run.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <vector>

#include "choice/data_file.h"
#include "choice/random_generator.h"
#include "common/conversion_advice.h"
#include "common/failure.h"
#include "common/log_text.h"
#include "common/text_checks.h"
#include "config/colour.h"
#include "config/read_settings.h"
#include "config/screen_inputs.h"
#include "run/banner.h"
#include "run/memory_reserve.h"
#include "run/palette.h"
#include "screens/prepare_text.h"
#include "screens/screen_files.h"

namespace linepik {
namespace {

void show_ansi_finished(Console& console) {
  console.set_colour(ansi_foreground, std::nullopt);
  console.write_line("  ANSI screen finished........");
}

void show_mono_finished(Console& console) {
  console.set_colour(mono_foreground, std::nullopt);
  console.write_line("  MONO screen finished.........");
  console.pause_seconds(2);
  console.set_colour(message_foreground, std::nullopt);
  constexpr std::string_view done[] = {"", "  DONE.............."};
  console.write_lines(done);
}

// prepare_text, its failure said in the user's terms as `cause`.
ScreenText prepare_or_explain(const Text& raw, const std::string& cause) {
  try {
    return prepare_text(raw);
  } catch (const StageError& error) {
    throw StageError(cause, error.kind);
  }
}

// The chosen line and the likely mistakes the data file shows; `identity`
// that of the file it was read from.
Text choose_line(const Platform& platform, const ConfigValues& values, Warnings& warnings, std::int16_t& line_number,
                 std::optional<FileIdentity>& identity) {
  const Text& name = values.settings.data_file;
  DataFile data = [&] {
    try {
      return open_data_file(platform.files, name);
    } catch (const StageError& error) {
      throw StageError(error.what() + comma_shift_note(values, 2), error.kind);
    }
  }();
  identity = data.identity;
  const LineCount count = count_lines(data);
  if (count.lines == 0) throw StageError(name + " holds no line");
  add_count_warnings(data, count, warnings);
  RandomGenerator generator;
  line_number = choose_line_number(generator, platform.clock, count.lines);
  return read_line_at(data, line_number);
}  // closed before any screen is opened

// What the screens will show that was likely not meant, said of the file
// that holds it: a byte-order mark that lands in a text, a text too wide
// to centre, texts written in UTF-8, a text broken over two lines.
void add_text_warnings(const Settings& settings, const ScreenTexts& texts, const Text& chosen_line,
                       std::int16_t line_number, Warnings& warnings) {
  const auto add = [&](const Text& file, const std::optional<std::string>& warning) {
    if (warning) warnings.push_back(file + ": " + *warning);
  };
  const Text config(config_file_name);
  add(config, title_mark_warning(settings));
  add(config, too_wide_warning(title_label(), texts.title.text));
  const ConversionAdvice advice = built_for_conversion_advice();
  add(config, title_utf8_warning(settings, advice.from_utf8(config)));
  add(config, line_break_warning(title_label(), texts.title.text));
  if (!settings.mono_file.empty()) add(config, line_break_warning(config_value_label(5), settings.mono_first_line));
  const Text& data = settings.data_file;
  add(data, line_mark_warning(line_number, chosen_line));
  add(data, too_wide_warning(line_label(line_number), chosen_line));
  add(data, line_utf8_warning(line_number, chosen_line, advice.from_utf8(data)));
}

// The stages in their fixed order. `active_handler` is the failure handler
// in force; it changes only between stages, as set here.
void run_stages(const Platform& platform, std::optional<Failure>& active_handler, Warnings& warnings,
                std::size_t& screen_warnings_from) {
  Console& console = platform.console;
  Files& files = platform.files;

  active_handler = Failure::config_unreadable;
  ConfigValues values;
  try {
    read_settings(files, [&] { active_handler = Failure::data_unreadable; }, warnings, values);
  } catch (const StageError& error) {
    // Not opened: where it was looked for, since the run takes no directory.
    if (values.opened || platform.directory.empty()) throw;
    throw StageError(std::string(error.what()) + "; looked for in the current directory, " +
                         std::string(platform.directory),
                     error.kind);
  }
  const Settings& settings = values.settings;

  active_handler = Failure::no_screen_files;
  check_screen_files(settings);

  active_handler = Failure::bad_colour;
  const ScreenColours colours = resolve_colours(values);

  // From here to the very end every failure is a data-file failure.
  active_handler = Failure::data_unreadable;
  std::int16_t line_number = 0;
  RunInputs inputs{values.identity, std::nullopt};
  const Text chosen_line = choose_line(platform, values, warnings, line_number, inputs.data);

  const ScreenTexts texts{
      prepare_or_explain(assemble_title(settings.title_left, settings.title_right),
                         "the title is empty or only spaces: " + Text(config_file_name) + " " +
                             config_value_label(1) + " and " + config_value_label(6)),
      prepare_or_explain(chosen_line, "line " + std::to_string(line_number) + " of " + settings.data_file +
                                          ", the one drawn, is empty or only spaces")};
  add_text_warnings(settings, texts, chosen_line, line_number, warnings);

  // What the screen writers warn of is the state of a screen already in
  // place: said after a later failure too.
  screen_warnings_from = warnings.size();
  console.pause_seconds(1);
  // A screen never takes the place of what the run read: the next run
  // would find its values or its lines gone.
  std::vector<FileIdentity> read;
  for (const auto& input : {inputs.config, inputs.data}) {
    if (input) read.push_back(*input);
  }
  files.keep_screens_off(read);
  const auto refuse_over_input = [&](std::size_t number) {
    const std::string cause = screen_over_input(files, values, number, inputs);
    if (!cause.empty()) throw StageError(cause);
  };
  if (!settings.ansi_file.empty()) {
    refuse_over_input(3);
    write_ansi_screen(files, settings, texts, colours, warnings);
    show_ansi_finished(console);
  }
  console.pause_seconds(2);
  if (!settings.mono_file.empty()) {
    refuse_over_input(4);
    write_mono_screen(files, settings, texts, warnings);
    show_mono_finished(console);
  }
}

// An empty line, then the kind's message lines in the colour in force.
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
      // Its last line is written as a text that an empty line then ends:
      // the same on the screen as a plain line.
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

// The pause that ends every run.
void finish(Console& console) { console.pause_seconds(3); }

// The message of the handler in force, if one is, then the cause. A failure
// while they are shown (memory exhausted again) ends the report, not the run.
void report(const Platform& platform, const std::optional<Failure>& active_handler, const char* cause) noexcept {
  try {
    if (active_handler) report_failure(platform.console, *active_handler);
    platform.diagnostics.line(log_line(cause));
  } catch (...) {
  }
}

}  // namespace

RunResult run(const Platform& platform) {
  const MemoryReserve reserve;
  if (!reserve.held()) {
    platform.diagnostics.line("not enough memory to start a run");
    finish(platform.console);
    return RunResult::failed;
  }
  // The handler in force picks the message, not the cause: whatever a stage
  // throws, memory exhaustion included, ends in the same report. The cause
  // follows the message, so that at a terminal the message stands where
  // the run's layout puts it. No handler is in force during the banner: a
  // failure there ends the run with its cause alone. Warnings belong to a
  // run that succeeded; after a failure only those of screens already in
  // place follow the cause, so that what is said matches the disk.
  std::optional<Failure> active_handler;
  Warnings warnings;
  std::size_t screen_warnings_from = SIZE_MAX;
  bool succeeded = false;
  try {
    show_banner(platform.console);
    platform.console.set_colour(message_foreground, std::nullopt);
    run_stages(platform, active_handler, warnings, screen_warnings_from);
    succeeded = true;
  } catch (const std::bad_alloc&) {
    report(platform, active_handler, "out of memory");
  } catch (const std::exception& error) {
    report(platform, active_handler, error.what());
  } catch (...) {
    report(platform, active_handler, "unknown failure");
  }
  {
    try {
      const std::size_t from = succeeded ? 0 : std::min(screen_warnings_from, warnings.size());
      for (std::size_t i = from; i < warnings.size(); ++i) platform.diagnostics.warning(log_line(warnings[i]));
    } catch (const std::bad_alloc&) {  // a warning lost changes nothing of the run
    }
  }
  finish(platform.console);
  return succeeded ? RunResult::succeeded : RunResult::failed;
}

}  // namespace linepik
