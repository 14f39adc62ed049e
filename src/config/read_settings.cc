#include "config/read_settings.h"

#include <array>

#include "common/byte_reader.h"
#include "config/read_field.h"

namespace linepik {
namespace {

// What each value is for, in file order from value 1.
constexpr std::array<std::string_view, 8> value_roles{
    "title left",      "data file",   "ANSI screen file", "MONO screen file",
    "MONO first line", "title right", "title colour",     "line colour"};

const char* const lf_hint = "lines ended by LF alone run together; convert it with unix2dos";

std::string ends_early(std::size_t values_read, bool lone_lf_dropped) {
  std::string cause = Text(config_file_name) + " ends after " + std::to_string(values_read) + " of its 8 values";
  if (values_read == 0) cause = Text(config_file_name) + " holds no value";
  if (lone_lf_dropped) cause += ": " + std::string(lf_hint);
  return cause;
}

}  // namespace

std::string config_value_label(std::size_t number) {
  return "value " + std::to_string(number) + " (" + std::string(value_roles.at(number - 1)) + ")";
}

Settings read_settings(Files& files, const std::function<void()>& after_first_field, Warnings& warnings) {
  const Text name(config_file_name);
  std::string error;
  const auto file = files.open_for_reading(name, error);
  if (!file) throw StageError("cannot open " + name + ": " + error);
  ByteReader reader = make_byte_reader(*file, name, 512);

  Settings settings;
  Text* const values[] = {&settings.title_left,      &settings.data_file,   &settings.ansi_file,
                          &settings.mono_file,       &settings.mono_first_line,
                          &settings.title_right,     &settings.title_colour, &settings.line_colour};
  static_assert(std::size(values) == value_roles.size());
  bool lone_lf_dropped = false;
  for (std::size_t number = 1; number <= std::size(values); ++number) {
    std::optional<Text> value;
    try {
      value = read_field(reader, lone_lf_dropped);
    } catch (const ValueTooLong&) {
      throw StageError(name + " " + config_value_label(number) + " is longer than " +
                       std::to_string(max_text_length) + " bytes");
    }
    if (!value) throw StageError(ends_early(number - 1, lone_lf_dropped));
    *values[number - 1] = std::move(*value);
    if (number == 1) after_first_field();
  }
  if (lone_lf_dropped) warnings.push_back(name + ": " + lf_hint);
  return settings;
}

void check_screen_files(const Settings& settings) {
  if (settings.ansi_file.empty() && settings.mono_file.empty()) {
    throw StageError("no screen file is named: " + config_value_label(3) + " and " + config_value_label(4) +
                     " are both empty");
  }
}

}  // namespace linepik
