#pragma once

#include <optional>

#include "common/failure.h"
#include "common/text.h"
#include "config/byte_reader.h"

namespace linepik {

// A value longer than max_text_length; the raw field around it may be of
// any length.
struct ValueTooLong : StageError {
  ValueTooLong() : StageError("value too long", CauseKind::value_too_long) {}
};

// Where the fields of a file come from, for diagnostics that name a line.
// Lines are counted by the rule's own line ends: a CR, or a CR and its LF,
// not after an LF.
struct FieldPlace {
  std::size_t line = 1;          // the line reading goes on from
  std::size_t value_line = 0;    // the line the field just read began on
  bool ended_at_comma = false;   // a comma outside quotes ended that field
  bool quote_left_open = false;  // that field's quote was never closed: it ran to the end of data
};

// Reads the next field of the configuration file by the field rule: a field
// ends at a comma or a CR (with its LF), double quotes protect commas,
// blanks and line ends, lone LFs and NULs are dropped. Reading continues
// exactly where the previous field stopped. Sets `lone_lf_dropped` when
// the field held a lone LF: a file with LF line ends runs its lines into
// one field. Nullopt at the end of data before any non-space byte.
// Throws StageError on a read error, ValueTooLong for a value too long.
// Keeps `place` up to date.
std::optional<Text> read_field(ByteReader& reader, bool& lone_lf_dropped, FieldPlace& place);

}  // namespace linepik
