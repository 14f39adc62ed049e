#pragma once

// The system's own files (/etc/passwd, /etc/group) read with its own
// calls: neither the C library's account lookup nor a C++ stream can be
// linked into the static program without the system's modules at run time.

#include <string>
#include <vector>

namespace linepik {

// Every byte `fd` gives to its end, EINTR retried; false on a failed read,
// with what was read before it in `bytes`.
bool read_whole(int fd, std::string& bytes);

// The fields of each line of a colon-separated system file, less its
// comments and lines of no name; none where the file cannot be read.
std::vector<std::vector<std::string>> entries_of(const char* name);

}  // namespace linepik
