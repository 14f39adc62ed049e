#pragma once

// Runs build/linepik as a user would: in a directory of its own, standard
// output to a pipe, standard input from /dev/null.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/expected_output.h"
#include "support/temp_dir.h"

namespace linepik::testing {

namespace fs = std::filesystem;

struct ProgramRun {
  std::string out;
  std::string err;
  int status = -1;  // the exit status, or -1 when the program did not exit
  int signal = 0;   // the signal that ended the program, if one did
  bool timed_out = false;  // killed for still running after run_timeout
};

// Far beyond any run with its output to a pipe, which never pauses.
inline constexpr std::chrono::seconds run_timeout{60};

// Reads both pipes to their ends, or until the deadline passes; false then.
inline bool drain(int out_fd, int err_fd, std::string& out, std::string& err,
                  std::chrono::steady_clock::time_point deadline) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* into[2] = {&out, &err};
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      for (const pollfd& fd : fds) {
        if (fd.fd >= 0) ::close(fd.fd);
      }
      return false;
    }
    if (::poll(fds, 2, static_cast<int>(left.count())) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char block[4096];
      const ssize_t n = ::read(fds[i].fd, block, sizeof block);
      if (n > 0) {
        into[i]->append(block, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  return true;
}

// A cross build's program runs through the emulator: LINEPIK_EMULATOR
// holds its command words, each a string literal followed by a comma, and
// is empty in a native build.
inline constexpr const char* emulator_words[] = {LINEPIK_EMULATOR nullptr};

// Replaces this process with build/linepik, or the copy of it at
// `program`, given `argument` if any. No allocation: the caller may be a
// fork of a process with threads.
[[noreturn]] inline void exec_linepik(const char* argument = nullptr, const char* program = LINEPIK_BINARY) {
  const char* words[std::size(emulator_words) + 2];
  std::size_t count = 0;
  for (; emulator_words[count]; ++count) words[count] = emulator_words[count];
  const bool emulated = count > 0;
  words[count++] = emulated ? program : "linepik";
  if (argument) words[count++] = argument;
  words[count] = nullptr;
  ::execv(emulated ? words[0] : program, const_cast<char* const*>(words));
  ::_exit(127);
}

// Forks a child in `directory`, its standard output and error to pipes and
// its standard input from /dev/null, that runs `become` (which ends in an
// exec); collects what it writes and how it ends. `started`, when given,
// gets the child's process id as soon as it exists.
template <typename Become>
ProgramRun run_child(const fs::path& directory, Become become, std::atomic<pid_t>* started = nullptr) {
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, STDIN_FILENO);
    ::close(out[0]);
    ::close(err[0]);
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    become();
    ::_exit(127);
  }
  if (started) *started = child;
  ::close(out[1]);
  ::close(err[1]);
  ProgramRun run;
  if (!drain(out[0], err[0], run.out, run.err, std::chrono::steady_clock::now() + run_timeout)) {
    run.timed_out = true;
    ::kill(child, SIGKILL);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (!run.timed_out && WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

// `prelude`, when given, runs in the child before exec (a limit, say).
// `started`, when given, gets the run's process id as soon as it exists.
template <typename Prelude = void (*)()>
ProgramRun run_linepik(const fs::path& directory, Prelude prelude = [] {}, std::atomic<pid_t>* started = nullptr) {
  return run_child(
      directory,
      [&] {
        prelude();
        exec_linepik();
      },
      started);
}

// The state of process `pid` as /proc shows it: 'R' running, 'S' asleep
// until a time or an event (a pause, a wait), 'D' waiting for a device;
// 0 once it is gone.
inline char process_state(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat(std::istreambuf_iterator<char>(in), {});
  const std::size_t name_end = stat.rfind(')');  // the name in brackets may hold anything
  return name_end != std::string::npos && name_end + 2 < stat.size() ? stat[name_end + 2] : '\0';
}

// Whether process `pid` has `file` open.
inline bool holds_open(pid_t pid, const fs::path& file) {
  struct stat wanted {};
  if (::stat(file.c_str(), &wanted) != 0) return false;
  std::error_code error;
  for (fs::directory_iterator entry("/proc/" + std::to_string(pid) + "/fd", error);
       !error && entry != fs::directory_iterator(); entry.increment(error)) {
    struct stat open {};
    if (::stat(entry->path().c_str(), &open) == 0 && open.st_dev == wanted.st_dev && open.st_ino == wanted.st_ino) {
      return true;
    }
  }
  return false;
}

// Waits until `event()` holds, looking every millisecond; false when it has
// not within `bound`, which only guards against a hang.
template <typename Event>
bool wait_for_event(Event event, std::chrono::seconds bound = std::chrono::seconds(30)) {
  for (const auto end = std::chrono::steady_clock::now() + bound; std::chrono::steady_clock::now() < end;) {
    if (event()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

#ifdef LINEPIK_CHECK_BINARY
// Runs build/linepik-check as run_linepik runs linepik, with `arguments`;
// `prelude`, when given, runs in the child before exec.
template <typename Prelude = void (*)()>
ProgramRun run_linepik_check(const fs::path& directory, const std::vector<std::string>& arguments,
                             Prelude prelude = [] {}) {
  // Every word is made before the fork: the child only execs.
  std::vector<const char*> words;
  for (std::size_t k = 0; emulator_words[k]; ++k) words.push_back(emulator_words[k]);
  const bool emulated = !words.empty();
  words.push_back(emulated ? LINEPIK_CHECK_BINARY : "linepik-check");
  for (const std::string& argument : arguments) words.push_back(argument.c_str());
  words.push_back(nullptr);
  const char* const program = emulated ? words[0] : LINEPIK_CHECK_BINARY;
  return run_child(directory, [&] {
    prelude();
    ::execv(program, const_cast<char* const*>(words.data()));
  });
}
#endif

}  // namespace linepik::testing
