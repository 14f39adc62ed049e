#include "config/colour.h"

#include "common/failure.h"

namespace linepik {

Text resolve_colour(const Text& name) {
  Text folded = name;
  for (char& byte : folded) {
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte + ('a' - 'A'));
  }
  for (const ColourName& row : colour_table) {
    if (row.name == folded) return Text(row.sgr);
  }
  throw StageError("unknown colour name");
}

}  // namespace linepik
