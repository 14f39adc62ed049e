#include "run/plain_console.h"

#include <new>
#include <string>

#include "common/cp437.h"

namespace linepik {

void PlainConsole::write_text(std::string_view text) { output_.write_out(cp437_to_utf8(text)); }

// One write a line: lines from overlapping runs into one log never mix.
void PlainConsole::write_line(std::string_view text) {
  std::string line = cp437_to_utf8(text);
  line += '\n';
  output_.write_out(line);
}

// One write for all, as for one line; line by line where the memory for
// them all cannot be had.
void PlainConsole::write_lines(std::span<const std::string_view> lines) {
  std::string all;
  try {
    for (const std::string_view line : lines) all.append(cp437_to_utf8(line)).push_back('\n');
  } catch (const std::bad_alloc&) {
    for (const std::string_view line : lines) write_line(line);
    return;
  }
  output_.write_out(all);
}

namespace {

// One write, so that lines from overlapping runs into one log never mix,
// and nothing allocated for a line that fits the buffer: the cause of
// running out of memory must still get out. A longer line is put together
// in memory; only when that memory cannot be had does it go in three writes.
void write_diagnostic(Output& output, std::string_view prefix, std::string_view text) {
  char whole[4096];
  if (prefix.size() + text.size() + 1 <= sizeof whole) {
    prefix.copy(whole, prefix.size());
    text.copy(whole + prefix.size(), text.size());
    whole[prefix.size() + text.size()] = '\n';
    output.write_err(std::string_view(whole, prefix.size() + text.size() + 1));
    return;
  }
  std::string line;
  try {
    line.reserve(prefix.size() + text.size() + 1);
  } catch (const std::bad_alloc&) {
    output.write_err(prefix);
    output.write_err(text);
    output.write_err("\n");
    return;
  }
  line.append(prefix).append(text).push_back('\n');
  output.write_err(line);
}

}  // namespace

void StandardErrorDiagnostics::line(std::string_view text) { write_diagnostic(output_, "linepik: ", text); }

void StandardErrorDiagnostics::warning(std::string_view text) {
  write_diagnostic(output_, "linepik: warning: ", text);
}

}  // namespace linepik
