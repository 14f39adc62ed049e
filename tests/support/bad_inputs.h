#pragma once

// The bad inputs that every platform's program meets alike, run whole by
// the native and the Windows program tests; each adds the cases of its own
// system (devices, links, limits, names) beside these.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace linepik::testing {

namespace fs = std::filesystem;

struct BadInput {
  const char* what;
  // Runs in the directory after lay_down_usual_files.
  std::function<void(const fs::path& dir)> arrange;
  std::string console;  // everything after the banner
  int status;           // the exit status: 0 after a run that succeeded, 1 after a failure
  // How standard error begins: a failure's cause (up to the system's
  // reason where the platforms word it apart), a run's first warning; empty
  // when the run says nothing there.
  std::string said;
  // The files the run leaves different, with their bytes; every other entry
  // stays exactly as it was.
  std::map<std::string, std::string> changed;
};

void put(const fs::path& file, const std::string& bytes);
void write_config(const fs::path& dir, const std::string& bytes);

// LINEPIK.CFG naming lines.dat, screen.ans and screen.txt, a one-line
// lines.dat that fixes the choice, and old screens.
void lay_down_usual_files(const fs::path& dir);

std::vector<BadInput> bad_inputs_of_every_platform();

}  // namespace linepik::testing
