/*
 * Supplies the system-dependent steps of the schedule check: reading files, judging a job's
 * program and checking its folder. The functions here are handed over in one ScheduleSeam, and the
 * checker calls them through it. check_folder moves the whole process into the job's folder and
 * back, so it must not run beside other work that uses relative names.
 */
#include "windows/schedule_seam.h"

#include <windows.h>

#include <string>

#include "windows/windows_files.h"
#include "windows/xmllite_reader.h"

namespace linepik {
namespace {

// Reads the whole of `name`, or of standard input for "-", and appends it to `bytes`. After a
// failure midway `bytes` keeps what came before it.
bool read_file(const std::string& name, std::string& bytes, std::string& error) {
  const bool standard_input = name == "-";
  const HANDLE file = standard_input ? ::GetStdHandle(STD_INPUT_HANDLE)
                                     : ::CreateFileW(wide_of_utf8(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE || file == nullptr) {
    error = windows_reason(::GetLastError());
    return false;
  }
  char block[4096];
  DWORD got = 0;
  bool read = true;
  while (true) {
    if (!::ReadFile(file, block, sizeof block, &got, nullptr)) {
      // A pipe whose writer has closed ends with this error, which is the normal end of the input.
      read = ::GetLastError() == ERROR_BROKEN_PIPE;
      if (!read) error = windows_reason(::GetLastError());
      break;
    }
    if (got == 0) break;
    bytes.append(block, got);
  }
  // Standard input belongs to the process and stays open.
  if (!standard_input) ::CloseHandle(file);
  return read;
}

// Goes by the attributes alone: whatever exists and is not a directory counts as executable,
// whatever its extension.
ProgramState program_state(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(wide_of_utf8(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return ProgramState::missing;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? ProgramState::not_executable : ProgramState::executable;
}

FolderCheck check_folder(const std::string& folder, const std::string&) {
  FolderCheck checked;
  checked.checked_as = "the current user";
  // Where to return to, kept before the folder is entered.
  std::wstring back(MAX_PATH + 1, L'\0');
  back.resize(::GetCurrentDirectoryW(static_cast<DWORD>(back.size()), back.data()));
  if (!::SetCurrentDirectoryW(wide_of_utf8(folder).c_str())) {
    // Taken at once, as later calls may change the last error.
    const DWORD code = ::GetLastError();
    checked.refused = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND
                          ? "no such folder: make it, or name the one that holds LINEPIK.CFG"
                          : "cannot be entered (" + windows_reason(code) + ")";
    // No way back is needed: a refused change leaves the current directory as it was.
    return checked;
  }
  ConfigFacts facts;
  // A relative name, so it is looked up in the folder just entered.
  facts.present = ::GetFileAttributesW(L"LINEPIK.CFG") != INVALID_FILE_ATTRIBUTES;
  WindowsFiles files;
  checked.result = check_files(files, windows_conversion_advice(folder), facts);
  // Back only after the check, whose relative names need the folder; the next job's folder, if
  // relative, then starts from the same place.
  if (!back.empty()) ::SetCurrentDirectoryW(back.c_str());
  return checked;
}

}  // namespace

ScheduleSeam windows_schedule_seam() {
  ScheduleSeam seam{read_file, nullptr, [] { return std::string("the current user"); }, program_state, check_folder};
  seam.read_xml = read_xml_xmllite;
  seam.windows = true;
  return seam;
}

}  // namespace linepik
