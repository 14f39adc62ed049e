// The whole run over files in memory, with the fake clock and console. The
// input is a header, then LINEPIK.CFG, the marker, and the data file:
//   byte 0     flags: 1 limits the ANSI screen to `limit` bytes, 2 the MONO
//              screen, 4 refuses to create the ANSI screen, 8 makes a data
//              file read fail at byte `limit`
//   bytes 1-2  limit, little-endian
//   bytes 3-4  the clock's first time, in steps of 1.32 s from midnight
// Whatever the bytes, the run ends with status 0 through one of the fixed
// console endings, with at most one file open at a time, leaves old screens
// alone when it fails before the screen stage, and writes complete screens
// that hold the title and a line of the data file, centred.
#include <algorithm>
#include <optional>

#include "common/failure.h"
#include "config/colour.h"
#include "config/read_settings.h"
#include "oracle.h"
#include "run/banner.h"
#include "run/run.h"
#include "support/fake_platform.h"

namespace linepik::fuzzing {
namespace {

const std::string data_marker = "\n#DATA#\n";
const Text old_screen = "an earlier screen\r\n";

const Events config_failure = config_failure_lines;
const Events no_screens = no_screen_files_lines;
const Events bad_colour = colour_failure_lines;
const Events data_failure = data_failure_lines;
const Events ansi_done{"[colour 6]", ansi_finished_line};
const Events mono_done{"[colour 5]", mono_finished_line, "[pause 2]", "[colour 7]", "", done_line};

Events join(std::initializer_list<Events> parts) {
  Events all;
  for (const Events& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

enum class Ending { config, screens, colour, data_early, ansi_failed, ansi_only, mono_failed, both, mono_only,
                    mono_only_failed };

// The console after the message colour is set: one of these, exactly.
std::optional<Ending> ending_of(const Events& events) {
  const std::pair<Ending, Events> endings[] = {
      {Ending::config, join({config_failure, {"[pause 3]"}})},
      {Ending::screens, join({no_screens, {"[pause 3]"}})},
      {Ending::colour, join({bad_colour, {"[pause 3]"}})},
      {Ending::data_early, join({data_failure, {"[pause 3]"}})},
      {Ending::ansi_failed, join({{"[pause 1]"}, data_failure, {"[pause 3]"}})},
      {Ending::ansi_only, join({{"[pause 1]"}, ansi_done, {"[pause 2]", "[pause 3]"}})},
      {Ending::mono_failed, join({{"[pause 1]"}, ansi_done, {"[pause 2]"}, data_failure, {"[pause 3]"}})},
      {Ending::both, join({{"[pause 1]"}, ansi_done, {"[pause 2]"}, mono_done, {"[pause 3]"}})},
      {Ending::mono_only, join({{"[pause 1]", "[pause 2]"}, mono_done, {"[pause 3]"}})},
      {Ending::mono_only_failed, join({{"[pause 1]", "[pause 2]"}, data_failure, {"[pause 3]"}})},
  };
  for (const auto& [ending, expected] : endings) {
    if (events == expected) return ending;
  }
  return std::nullopt;
}

Events banner_events() {
  Events events{"[text mode]", "[colour 11 0]", "[clear]", ""};
  for (std::string_view line : banner_lines) events.emplace_back(line);
  events.emplace_back("[colour 7]");
  return events;
}

std::optional<Settings> settings_of(const std::string& config) {
  FakeFiles fake;
  fake.contents[Text(config_file_name)] = config;
  try {
    Warnings warnings;
    ConfigValues values;
    read_settings(fake, [] {}, warnings, values);
    return values.settings;
  } catch (const StageError&) {
    return std::nullopt;
  }
}

std::optional<Text> colour_of(const Text& name) {
  try {
    return resolve_colour(name);
  } catch (const StageError&) {
    return std::nullopt;
  }
}

const std::string crlf = "\r\n";
std::string empty_lines(int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += crlf;
  return lines;
}

// A complete screen is `head`, the centred chosen line, `tail`. Gives the
// chosen line's text, or nullopt when the screen is not of that form.
std::optional<Text> chosen_text(const Text& screen, const Text& head, const Text& tail) {
  if (screen.size() < head.size() + tail.size() || !screen.starts_with(head) || !screen.ends_with(tail)) {
    return std::nullopt;
  }
  const Text middle = screen.substr(head.size(), screen.size() - head.size() - tail.size());
  const Text text = trimmed(middle);
  if (text.empty() || centred(text) != middle) return std::nullopt;
  return text;
}

}  // namespace
}  // namespace linepik::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace linepik;
  using namespace linepik::fuzzing;
  if (size < 5) return 0;
  const unsigned flags = data[0];
  const std::size_t limit = data[1] | std::size_t{data[2]} << 8;
  const int start = static_cast<int>((data[3] | unsigned{data[4]} << 8) * 132u % 8640000u);
  const std::string rest = from_bytes(data + 5, size - 5);
  const std::size_t marker = rest.find(data_marker);
  const std::string config = rest.substr(0, marker);
  const std::optional<std::string> data_bytes =
      marker == std::string::npos ? std::nullopt : std::optional(rest.substr(marker + data_marker.size()));

  FakePlatform fake;
  fake.clock.times = {time_at(start)};
  fake.files.contents[Text(config_file_name)] = config;
  const std::optional<Settings> settings = settings_of(config);
  if (settings && data_bytes && !settings->data_file.empty() && settings->data_file != config_file_name) {
    fake.files.contents[settings->data_file] = *data_bytes;
  }
  // Old screens, where their names are free.
  std::vector<Text> screens;
  if (settings) {
    for (const Text& name : {settings->ansi_file, settings->mono_file}) {
      if (!name.empty() && !fake.files.contents.count(name)) fake.files.contents[name] = old_screen;
      if (!name.empty()) screens.push_back(name);
    }
    if (flags & 1) fake.files.write_limit[settings->ansi_file] = limit;
    if (flags & 2) fake.files.write_limit[settings->mono_file] = limit;
    // LINEPIK.CFG itself stays readable: the settings above must hold.
    if ((flags & 4) && settings->ansi_file != config_file_name) fake.files.refuse_open.insert(settings->ansi_file);
    if ((flags & 8) && settings->data_file != config_file_name) fake.files.read_error_at[settings->data_file] = limit;
  }
  const auto before = fake.files.contents;

  run(fake.platform());

  FUZZ_CHECK(fake.files.most_open <= 1);
  FUZZ_CHECK(fake.files.open_now == 0);
  const Events banner = banner_events();
  const Events& events = fake.console.events;
  FUZZ_CHECK(events.size() > banner.size() && std::equal(banner.begin(), banner.end(), events.begin()));
  const auto ending = ending_of(Events(events.begin() + static_cast<long>(banner.size()), events.end()));
  FUZZ_CHECK(ending.has_value());
  FUZZ_CHECK(fake.console.pending.empty());
  const bool succeeded = *ending == Ending::ansi_only || *ending == Ending::both || *ending == Ending::mono_only;
  FUZZ_CHECK(fake.diagnostics.lines.size() == (succeeded ? 0u : 1u));
  // Warnings belong to a run that succeeded, and each is one printable line.
  if (!succeeded) FUZZ_CHECK(fake.diagnostics.warnings.empty());
  for (const std::string& line : fake.diagnostics.warnings) {
    FUZZ_CHECK(std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c < 0x7f; }));
  }
  FUZZ_CHECK(fake.files.contents[Text(config_file_name)] == before.at(Text(config_file_name)) ||
             (settings && std::count(screens.begin(), screens.end(), config_file_name)));

  // What the configuration alone decides.
  if (!settings) FUZZ_CHECK(*ending == Ending::config || *ending == Ending::data_early);
  if (*ending == Ending::config) FUZZ_CHECK(!settings);
  if (!settings) return 0;
  if (screens.empty()) FUZZ_CHECK(*ending == Ending::screens);
  const auto title_sgr = colour_of(settings->title_colour);
  const auto line_sgr = colour_of(settings->line_colour);
  if (!screens.empty() && (!title_sgr || !line_sgr)) FUZZ_CHECK(*ending == Ending::colour);
  if (*ending == Ending::screens || *ending == Ending::colour || *ending == Ending::data_early) {
    FUZZ_CHECK(fake.files.contents == before);  // nothing written anywhere
    return 0;
  }
  FUZZ_CHECK(title_sgr && line_sgr);

  // From here the data file was read and a line chosen.
  // The data file may be any file of the set, the configuration included.
  const auto data_file = before.find(settings->data_file);
  FUZZ_CHECK(data_file != before.end());
  const auto lines = reference_lines(data_file->second);
  FUZZ_CHECK(lines.has_value() && !lines->empty());
  const Text title = trimmed(settings->title_left + "  " + settings->title_right);
  FUZZ_CHECK(!title.empty());
  const auto is_choosable = [&](const Text& text) {
    const std::size_t choosable = std::min<std::size_t>(lines->size(), 1000);
    return std::any_of(lines->begin(), lines->begin() + static_cast<long>(choosable),
                       [&](const Text& line) { return trimmed(line) == text; });
  };

  const Text ansi_head = "\x1b[J" + crlf + empty_lines(9) + "\x1b[" + *title_sgr + centred(title) + crlf + crlf +
                         "\x1b[" + *line_sgr;
  const Text ansi_tail = crlf + empty_lines(2) + "\x1b[0;0;37m" + footer + crlf + empty_lines(6) + "\x1b[0m" + crlf;
  const Text mono_head = settings->mono_first_line + crlf + empty_lines(9) + centred(title) + crlf + crlf;
  const Text mono_tail = crlf + empty_lines(2) + footer + crlf + empty_lines(7);
  const Text& ansi = fake.files.contents[settings->ansi_file];
  const Text& mono = fake.files.contents[settings->mono_file];
  const bool shared = settings->ansi_file == settings->mono_file;

  std::optional<Text> ansi_line, mono_line;
  if (*ending == Ending::ansi_only || *ending == Ending::both || *ending == Ending::mono_failed) {
    if (!shared) {
      ansi_line = chosen_text(ansi, ansi_head, ansi_tail);
      FUZZ_CHECK(ansi_line && is_choosable(*ansi_line));
    }
  }
  if (*ending == Ending::both || *ending == Ending::mono_only) {
    mono_line = chosen_text(mono, mono_head, mono_tail);
    FUZZ_CHECK(mono_line && is_choosable(*mono_line));
  }
  if (ansi_line && mono_line) FUZZ_CHECK(*ansi_line == *mono_line);
  // Only a limit or a refusal fails a fake screen, and a failed screen
  // leaves what was there before it: the old screen, or the ANSI screen
  // just written when both names are the same.
  // A screen named as one of the run's inputs is refused before it is written.
  const auto over_input = [&](const Text& screen) {
    return screen == config_file_name || screen == settings->data_file;
  };
  const bool ansi_refused = ((flags & 4) && settings->ansi_file != config_file_name) || over_input(settings->ansi_file);
  const bool ansi_limited = (flags & 1) || (shared && (flags & 2));
  const bool mono_limited = (flags & 2) || (shared && (flags & 1)) || over_input(settings->mono_file);
  if (*ending == Ending::ansi_failed) {
    FUZZ_CHECK(ansi_refused || ansi_limited);
    FUZZ_CHECK(ansi == before.at(settings->ansi_file));
    if (!shared && !settings->mono_file.empty()) FUZZ_CHECK(mono == before.at(settings->mono_file));
  }
  if (*ending == Ending::mono_failed || *ending == Ending::mono_only_failed) {
    FUZZ_CHECK(mono_limited);
    if (shared && *ending == Ending::mono_failed) {
      FUZZ_CHECK(chosen_text(mono, ansi_head, ansi_tail).has_value());
    } else {
      FUZZ_CHECK(mono == before.at(settings->mono_file));
    }
  }
  if (*ending == Ending::ansi_only) FUZZ_CHECK(settings->mono_file.empty());
  if (*ending == Ending::mono_only || *ending == Ending::mono_only_failed) FUZZ_CHECK(settings->ansi_file.empty());
  return 0;
}
