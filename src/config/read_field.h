#pragma once

#include <optional>

#include "common/byte_reader.h"
#include "common/failure.h"
#include "common/text.h"

namespace linepik {

// A value longer than max_text_length; the raw field around it may be of
// any length.
struct ValueTooLong : StageError {
  ValueTooLong() : StageError("value too long") {}
};

// Reads the next field of the configuration file by the field rule: a field
// ends at a comma or a CR (with its LF), double quotes protect commas,
// blanks and line ends, lone LFs and NULs are dropped. Reading continues
// exactly where the previous field stopped. Sets `lone_lf_dropped` when
// the field held a lone LF: a file with LF line ends runs its lines into
// one field. Nullopt at the end of data before any non-space byte.
// Throws StageError on a read error, ValueTooLong for a value too long.
std::optional<Text> read_field(ByteReader& reader, bool& lone_lf_dropped);

}  // namespace linepik
