// Any bytes as LINEPIK.CFG: read_settings fills Settings or fails, the same
// way however the file arrives in reads, and never crashes.
#include <optional>

#include "common/failure.h"
#include "support/fake_platform.h"
#include "config/read_settings.h"
#include "oracle.h"

namespace linepik::fuzzing {
namespace {

struct Outcome {
  bool first_field_read = false;
  std::optional<Settings> settings;
  int most_open = 0;
  int still_open = 0;
};

Outcome read_config(const std::string& bytes, std::size_t largest_read) {
  FakeFiles fake;
  fake.contents[Text(config_file_name)] = bytes;
  fake.largest_read = largest_read;
  Outcome outcome;
  Warnings warnings;
  try {
    ConfigValues values;
    read_settings(fake, [&] { outcome.first_field_read = true; }, warnings, values);
    outcome.settings = values.settings;
  } catch (const StageError&) {
  }
  outcome.most_open = fake.most_open;
  outcome.still_open = fake.open_now;
  return outcome;
}

std::vector<Text> fields(const Settings& s) {
  return {s.title_left, s.data_file, s.ansi_file, s.mono_file,
          s.mono_first_line, s.title_right, s.title_colour, s.line_colour};
}

bool same(const Outcome& a, const Outcome& b) {
  if (a.first_field_read != b.first_field_read || a.settings.has_value() != b.settings.has_value()) return false;
  return !a.settings || fields(*a.settings) == fields(*b.settings);
}

}  // namespace
}  // namespace linepik::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace linepik;
  using namespace linepik::fuzzing;
  const std::string bytes = from_bytes(data, size);
  const Outcome whole = read_config(bytes, 1 << 20);

  FUZZ_CHECK(whole.most_open == 1);
  // Closed on every way out of the stage.
  FUZZ_CHECK(whole.still_open == 0);
  // Blocks of one byte cut every line end and quote apart: same fields.
  FUZZ_CHECK(same(whole, read_config(bytes, 1)));
  // Nothing after a Ctrl-Z counts.
  const std::string content = content_of(bytes);
  if (content.size() < bytes.size()) FUZZ_CHECK(same(whole, read_config(content, 1 << 20)));
  // Only a file of spaces (or nothing) before any other byte fails on
  // field 1; a field too long to hold needs more than 32,767 bytes.
  const bool only_spaces = content.find_first_not_of(' ') == std::string::npos;
  if (only_spaces) FUZZ_CHECK(!whole.first_field_read);
  if (!only_spaces && content.size() <= max_text_length) FUZZ_CHECK(whole.first_field_read);

  if (whole.settings) {
    for (const Text& field : fields(*whole.settings)) {
      FUZZ_CHECK(field.size() <= max_text_length);
      FUZZ_CHECK(field.find('\0') == Text::npos);
      FUZZ_CHECK(field.find('\x1a') == Text::npos);
    }
  }
  return 0;
}
