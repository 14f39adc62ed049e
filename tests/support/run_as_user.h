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
#include <vector>

#include "support/program.h"
#include "support/temp_dir.h"

namespace linepik::testing {

// build/linepik, or another program of the build, copied where any user
// may start it, for as long as this lives.
struct ProgramForAnyUser {
  TempDir dir;
  std::string path;

  explicit ProgramForAnyUser(const char* binary = LINEPIK_BINARY)
      : path((dir.path / fs::path(binary).filename()).string()) {
    const auto read_and_run = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec;
    fs::copy_file(binary, path);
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

#ifdef LINEPIK_CHECK_BINARY
// A run of build/linepik-check in `directory` as `user`, in `group` and no
// other, with `arguments`, started as run_linepik_check starts it.
inline ProgramRun run_linepik_check_as(const fs::path& directory, uid_t user, gid_t group,
                                       const std::vector<std::string>& arguments = {}) {
  const ProgramForAnyUser program(LINEPIK_CHECK_BINARY);
  std::vector<const char*> words;
  for (std::size_t k = 0; emulator_words[k]; ++k) words.push_back(emulator_words[k]);
  const bool emulated = !words.empty();
  words.push_back(emulated ? program.path.c_str() : "linepik-check");
  for (const std::string& argument : arguments) words.push_back(argument.c_str());
  words.push_back(nullptr);
  const char* const started = emulated ? words[0] : program.path.c_str();
  return run_child(directory, [&] {
    if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0) ::_exit(125);
    ::execv(started, const_cast<char* const*>(words.data()));
  });
}
#endif

}  // namespace linepik::testing
