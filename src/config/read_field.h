#pragma once

#include "common/byte_reader.h"
#include "common/text.h"

namespace linepik {

// Reads the next field of the configuration file by the field rule: a field
// ends at a comma or a CR (with its LF), double quotes protect commas,
// blanks and line ends, lone LFs and NULs are dropped. Reading continues
// exactly where the previous field stopped.
// Throws StageError at the end of data before any non-space byte, on a read
// error, and when the field is too long to hold.
Text read_field(ByteReader& reader);

}  // namespace linepik
