/*
 * Reads a colon-separated file whole into memory, then cuts it into lines and fields by position.
 * A file that cannot be opened leaves the buffer empty, so the result is empty too.
 */
#include "posix/system_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace linepik {

bool read_whole(int fd, std::string& bytes) {
  char block[4096];
  ssize_t got = 0;
  while ((got = ::read(fd, block, sizeof block)) != 0) {
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.append(block, static_cast<size_t>(got));
  }
  return true;
}

std::vector<std::vector<std::string>> entries_of(const char* name) {
  std::string bytes;
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    // The result is not checked: after a failed read, the bytes that did arrive are still parsed.
    read_whole(fd, bytes);
    ::close(fd);
  }
  std::vector<std::vector<std::string>> entries;
  for (std::size_t from = 0; from < bytes.size();) {
    // With no newline left, find gives npos and min turns it into the end of the text, so an
    // unterminated last line still counts.
    const std::size_t end = std::min(bytes.find('\n', from), bytes.size());
    std::vector<std::string> fields;
    // `<=` keeps an empty last field: "root:x:" has its end at 7 and gives "root", "x" and "".
    for (std::size_t at = from; at <= end;) {
      const std::size_t colon = std::min(bytes.find(':', at), end);
      fields.push_back(bytes.substr(at, colon - at));
      at = colon + 1;
    }
    if (!fields.empty() && !fields[0].empty() && !fields[0].starts_with('#')) entries.push_back(std::move(fields));
    from = end + 1;
  }
  return entries;
}

}  // namespace linepik
