#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "choice/line_count.h"
#include "choice/part_scan.h"
#include "common/failure.h"
#include "common/platform.h"
#include "common/text.h"

namespace linepik {

// A place where the line rule can be taken up afresh, after a byte that
// is neither CR nor LF, and the number of lines ended before it.
struct LineMark {
  std::uint64_t offset = 0;
  std::int64_t lines_ended = 0;
};

// The data file, opened once for both passes: the count and the fetch read
// the same open file, so a name replaced in between changes nothing.
struct DataFile {
  Text name;
  std::unique_ptr<InputFile> file;
  FileStamp stamp;  // when it was opened
  std::optional<FileIdentity> identity;  // the file opened
  // Where count_lines' parts began: read_line_at starts at the last one
  // before its line instead of at the start of the file.
  std::vector<LineMark> marks;
  // The count's first block, which read_line_at reads into again: its
  // pages are the program's already, where a new block would take fresh
  // ones (the time zone read in between takes the freed block's place).
  std::optional<ReadBlock> block;
};

// Throws StageError when the file cannot be opened.
DataFile open_data_file(Files& files, const Text& name);

// The lines of the content, at most 32,767: a longer file chooses exactly
// as one of 1,000 lines does. Throws StageError on a read error and for a
// line longer than max_line_length. A large file is read in parts side by
// side, one for each whole 8 MiB, at most 8 and as many as the file's
// parallel_reads allow; one under 16 MiB on the calling thread alone.
LineCount count_lines(DataFile& data);

// The same, in exactly `parts` parts (at least 1), each read by a thread
// of its own where threads can be started.
LineCount count_lines(DataFile& data, std::size_t parts);

// A line of the data file as findings name it: "line 4".
std::string line_label(std::int64_t number);

// The warnings of line `number` of the data file, as a run and the
// checker give them; none when the line does not show the mistake. Only
// line 1 can begin with the file's UTF-8 byte-order mark: elsewhere those
// bytes are UTF-8 text. `conversion` is the command that converts the file.
std::optional<std::string> line_mark_warning(std::int64_t number, std::string_view line);
std::optional<std::string> line_utf8_warning(std::int64_t number, std::string_view line, std::string_view conversion);

// What a run that draws line `number` fails on: "line 4 is empty or only
// spaces".
std::string blank_line_message(std::int64_t number);

// The warnings of a count, as a run and the checker give them: for
// `lone_lf`, `conversion` being the command that converts the file; for
// more lines than can be drawn, none when there are not.
std::string lone_lf_warning(const LineCount& count, std::string_view conversion);
std::optional<std::string> too_many_lines_warning(const LineCount& count);

// The likely mistakes the data file and its count show, each said of the
// file: saved as UTF-16 (whose LFs are then no line ends to convert), LF
// line ends, more lines than can be drawn, a blank line that a draw could
// pick. The advice is for the system the program is built for.
void add_count_warnings(DataFile& data, const LineCount& count, Warnings& warnings);

// Line `line_number` (from 1), reading no further. Throws StageError as
// above, when the file has fewer lines, and when it changed since it was
// opened: its lines may no longer be the ones counted.
Text read_line_at(DataFile& data, std::int16_t line_number);

// Lines 1 to `last` in order, by the same scan as read_line_at, each
// handed to `visit` with its number; fewer when the file has fewer. Returns
// the number of the first line longer than max_line_length, where it
// stops, or 0. Throws StageError on a read error.
std::int64_t visit_lines(DataFile& data, std::int64_t last,
                         const std::function<void(std::int64_t number, const Text& line)>& visit);

}  // namespace linepik
