#pragma once

// Runs of build/linepik as another user. The build folder may lie where
// that user may not go (a checkout under /root, whose mode is 0700), so a
// run starts a copy of the program in a temporary directory any user may
// enter, removed when the run is over. The copy needs nothing else of the
// build folder: the program links only the system's libraries.

#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/program.h"
#include "support/temp_dir.h"

namespace linepik::testing {

// build/linepik, copied where any user may start it, for as long as this lives.
struct ProgramForAnyUser {
  TempDir dir;
  std::string path = (dir.path / "linepik").string();

  ProgramForAnyUser() {
    const auto read_and_run = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec;
    fs::copy_file(LINEPIK_BINARY, path);
    fs::permissions(path, read_and_run);
    fs::permissions(dir.path, read_and_run);
  }
};

// A run of build/linepik in `directory` as `user`, in `group` and no other.
inline ProgramRun run_linepik_as(const fs::path& directory, uid_t user, gid_t group) {
  const ProgramForAnyUser program;
  return run_child(directory, [&] {
    if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0) ::_exit(125);
    exec_linepik(nullptr, program.path.c_str());
  });
}

}  // namespace linepik::testing
