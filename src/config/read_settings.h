#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/failure.h"
#include "common/platform.h"
#include "common/settings.h"
#include "config/read_field.h"

namespace linepik {

inline constexpr std::string_view config_file_name = "LINEPIK.CFG";

// A value of LINEPIK.CFG, from 1 to 8, as the diagnostics name it:
// "value 7 (title colour)".
std::string config_value_label(std::size_t number);

// Where a value of LINEPIK.CFG was read from.
struct ValueSource {
  std::size_t line = 0;         // the line of LINEPIK.CFG it began on
  bool ended_at_comma = false;  // a comma outside quotes ended it
  bool quote_left_open = false;  // it opened a quote that nothing closed: it holds the rest of the file
};

// LINEPIK.CFG as far as reading it got: a reading that fails keeps the
// values before the failure.
struct ConfigValues {
  Settings settings;
  std::array<ValueSource, 8> sources{};
  bool opened = false;
  std::size_t values_read = 0;
  std::size_t last_line = 0;  // where reading stopped: the last value's line, or a value too long
  bool lone_lf_dropped = false;
  std::optional<FileIdentity> identity;  // of the file read, once opened
  // The file's encoding, as utf16_encoding_of gives it, when it was saved
  // as UTF-16: its LFs are then that encoding's, not line ends to convert.
  std::optional<std::string_view> utf16;
};

// The value, from 1 to 8, as Settings holds it.
Text& config_value(Settings& settings, std::size_t number);
const Text& config_value(const Settings& settings, std::size_t number);

// The earlier value whose unquoted comma moved value `number` down, from 1
// to 8; 0 when none did. A comma counts only in a file that otherwise
// gives its values a line each: the value after the comma began on the
// same line, and a later value on a line of its own.
std::size_t comma_shift_before(const ConfigValues& values, std::size_t number);

// The words that say so, to follow a cause about value `number`; empty
// when no comma moved it.
std::string comma_shift_note(const ConfigValues& values, std::size_t number);

// The title as findings name it, with the values it is joined from.
std::string title_label();

// The warning of LINEPIK.CFG lines ended by LF alone, which run together,
// as a run and the checker give it; `conversion` is the command that
// converts the file.
std::string config_lf_warning(std::string_view conversion);

// The cause when LINEPIK.CFG holds only `values_read` values; `lone_lf` when
// lines ended by LF alone ran together, `conversion` as above.
std::string values_missing(std::size_t values_read, bool lone_lf, std::string_view conversion);

// The warnings of the title, as a run and the checker give them; none when
// the title does not show the mistake: a UTF-8 byte-order mark at the start
// of value 1, the file's first bytes; value 1 (the mark aside) or value 6
// written in UTF-8 rather than code page 437, `conversion` being the
// command that converts the file.
std::optional<std::string> title_mark_warning(const Settings& settings);
std::optional<std::string> title_utf8_warning(const Settings& settings, std::string_view conversion);

// Opens LINEPIK.CFG in the current directory, reads its eight fields and
// closes it. `after_first_field` is called once the first field is read:
// from then on a failure is no longer one of opening the file. A file
// saved as UTF-16 leaves a warning, and lines ended by a lone LF in any
// other do; the advice is for the system the program is built for.
// Throws StageError when the file cannot be opened or read, holds fewer
// than eight fields (of kind values_missing), or a value is too long (of
// kind value_too_long).
// Fills `values` as it reads.
void read_settings(Files& files, const std::function<void()>& after_first_field, Warnings& warnings,
                   ConfigValues& values);

// Throws StageError when neither screen file is named.
void check_screen_files(const Settings& settings);

}  // namespace linepik
