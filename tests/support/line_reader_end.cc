/*
 * Peeks at one byte to see whether content remains, then returns it.
 */
#include "support/line_reader_end.h"

namespace linepik {

bool at_end(LineReader& reader) {
  if (reader.bytes.at_end) return true;
  if (!read_byte(reader.bytes)) return true;
  give_back(reader.bytes);
  return false;
}

}  // namespace linepik
