/*
 * Reads the eight values of the configuration file in order into a ConfigValues, noting for each
 * the line it began on and how it ended. The messages about the file are worded here too, from
 * those notes: missing values, a comma that split a value, line ends or an encoding that need
 * converting. Values are numbered from 1 throughout, so value n sits at index n - 1 of the arrays.
 * The notes are filled in as reading goes, so they also serve a caller whose read ended in a
 * StageError.
 */
#include "config/read_settings.h"

#include <algorithm>
#include <array>

#include "common/conversion_advice.h"
#include "common/text_checks.h"
#include "config/byte_reader.h"
#include "config/read_field.h"

namespace linepik {
namespace {

// What each value is for, in file order from value 1.
constexpr std::array<std::string_view, 8> value_roles{
    "title left",      "data file",   "ANSI screen file", "MONO screen file",
    "MONO first line", "title right", "title colour",     "line colour"};

}  // namespace

std::string title_label() { return "the title (values 1 and 6)"; }

// Made where it is said: a run allocates nothing before it starts.
std::string config_lf_warning(std::string_view conversion) {
  return "lines end in LF alone, which ends no line; convert it with " + std::string(conversion);
}

// A file with LF line ends runs into one field, so it typically gives "ends after 1 of its 8
// values", and the note on LF then tells the reason.
std::string values_missing(std::size_t values_read, bool lone_lf, std::string_view conversion) {
  std::string cause = Text(config_file_name) + " ends after " + std::to_string(values_read) + " of its 8 values";
  if (values_read == 0) cause = Text(config_file_name) + " holds no value";
  if (lone_lf) cause += ": " + config_lf_warning(conversion);
  return cause;
}

// A number outside 1 to 8 throws std::out_of_range from at().
std::string config_value_label(std::size_t number) {
  return "value " + std::to_string(number) + " (" + std::string(value_roles.at(number - 1)) + ")";
}

// The order must match value_roles: the static_assert compares only the counts. `number` must be 1
// to 8, as the index is not checked.
Text& config_value(Settings& settings, std::size_t number) {
  Text* const values[] = {&settings.title_left,      &settings.data_file,   &settings.ansi_file,
                                &settings.mono_file,       &settings.mono_first_line,
                                &settings.title_right,     &settings.title_colour, &settings.line_colour};
  static_assert(std::size(values) == value_roles.size());
  return *values[number - 1];
}

// The cast drops const only to share the list above, which picks a field and writes nothing; the
// result is const again.
const Text& config_value(const Settings& settings, std::size_t number) {
  return config_value(const_cast<Settings&>(settings), number);
}

std::size_t comma_shift_before(const ConfigValues& values, std::size_t number) {
  const std::size_t read = std::min(values.values_read, values.sources.size());
  for (std::size_t k = 1; k < number && k < read; ++k) {
    const ValueSource& source = values.sources[k - 1];
    if (!source.ended_at_comma || values.sources[k].line != source.line) continue;
    // A later value on a later line shows that the file puts values on lines of their own. In a
    // file written wholly on one line the commas are the separators, and nothing was moved.
    for (std::size_t later = k + 1; later < read; ++later) {
      if (values.sources[later].line > source.line) return k;
    }
  }
  return 0;
}

std::string comma_shift_note(const ConfigValues& values, std::size_t number) {
  const std::size_t shifted_by = comma_shift_before(values, number);
  if (shifted_by == 0) return "";
  return "; the comma in " + config_value_label(shifted_by) + " on line " +
         std::to_string(values.sources[shifted_by - 1].line) +
         " moved the later values down: quote that value to keep the comma";
}

std::optional<std::string> title_mark_warning(const Settings& settings) {
  // Only value 1 is looked at, because a byte order mark stands at the very start of a file.
  if (!starts_with_byte_order_mark(settings.title_left)) return std::nullopt;
  return byte_order_mark_warning(title_label());
}

std::optional<std::string> title_utf8_warning(const Settings& settings, std::string_view conversion) {
  // The mark is itself a multibyte UTF-8 sequence, so it is taken off first; otherwise a plain
  // ASCII title behind it would count as UTF-8.
  if (!is_multibyte_utf8(without_byte_order_mark(settings.title_left)) && !is_multibyte_utf8(settings.title_right)) {
    return std::nullopt;
  }
  return utf8_warning(title_label(), conversion);
}

// Calls `after_first_field` once, when value 1 is stored and before value 2 is read. Throws
// StageError when the file does not open, a read fails, a value is too long or fewer than eight
// are found.
void read_settings(Files& files, const std::function<void()>& after_first_field, Warnings& warnings,
                   ConfigValues& values) {
  const Text name(config_file_name);
  std::string error;
  const auto file = files.open_for_reading(name, error);
  if (!file) throw StageError("cannot open " + name + ": " + error);
  values.opened = true;
  values.identity = file->identity();
  values.utf16 = utf16_encoding_of(*file);
  // Made only when said: a run allocates nothing it does not need.
  const auto utf16_said = [&] {
    // Only to be called when values.utf16 is set, as it is dereferenced unchecked.
    return utf16_warning(built_for_conversion_advice().from_utf16(name, *values.utf16));
  };
  // In UTF-16 a NUL stands between CR and LF, so the LF looks like a lone one. Advice on line ends
  // would mislead there, and the encoding is named instead.
  const auto lone_lf = [&] { return values.lone_lf_dropped && !values.utf16; };
  ByteReader reader = make_byte_reader(*file, name, 512);

  FieldPlace place;
  for (std::size_t number = 1; number <= values.sources.size(); ++number) {
    std::optional<Text> value;
    try {
      value = read_field(reader, values.lone_lf_dropped, place);
    } catch (const ValueTooLong&) {
      // read_field sets value_line before it collects the value, so it is right even when the
      // value proves too long.
      values.last_line = place.value_line;
      throw StageError(name + " " + config_value_label(number) + " is longer than " +
                           std::to_string(max_text_length) + " bytes",
                       CauseKind::value_too_long);
    }
    if (!value) {
      std::string cause = values_missing(number - 1, lone_lf(), built_for_conversion_advice().to_crlf(name));
      if (values.utf16) cause += ": " + utf16_said();
      throw StageError(cause, CauseKind::values_missing);
    }
    config_value(values.settings, number) = std::move(*value);
    values.sources[number - 1] = {place.value_line, place.ended_at_comma, place.quote_left_open};
    values.values_read = number;
    values.last_line = place.value_line;
    if (number == 1) after_first_field();
  }
  // Reached only with all eight values read; when some are missing, the same advice is part of the
  // cause instead.
  if (values.utf16) warnings.push_back(name + ": " + utf16_said());
  if (lone_lf()) warnings.push_back(name + ": " + config_lf_warning(built_for_conversion_advice().to_crlf(name)));
}

// One screen file is enough; only a configuration that names neither is refused.
void check_screen_files(const Settings& settings) {
  if (settings.ansi_file.empty() && settings.mono_file.empty()) {
    throw StageError("no screen file is named: " + config_value_label(3) + " and " + config_value_label(4) +
                     " are both empty");
  }
}

}  // namespace linepik
