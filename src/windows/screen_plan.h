#pragma once

// What a run does with the file a screen's name leads to, decided in one
// place, on what one look at the name holds: the name made full, and the
// file there as it opened, with no right to read or write it. The run
// asks it of the look it then writes by; the checker asks it of the same
// look, so that the two cannot tell a screen apart differently.

#include <windows.h>

#include <string>
#include <vector>

#include "common/platform.h"
#include "windows/file_api.h"
#include "windows/windows_handle.h"

namespace linepik {

enum class ScreenWay {
  replace,   // a temporary beside it, moved over it (or a new name)
  in_place,  // a device (NUL, CON, a pipe): written into it, no file kept
  refuse,    // not written at all
};

struct ScreenPlan {
  ScreenWay way = ScreenWay::replace;
  // What the checker says of it: file (replaced), device (in place),
  // refused or unfit (refused).
  ScreenTarget verdict = ScreenTarget::file;
  // A device: what it is ("the device NUL"); refused: the cause.
  std::string said;
  // Refused for the name itself (a device not there, a name over Windows'
  // limits), which no right or folder mends: the checker adds that a run
  // fails on it.
  bool name_unfit = false;
};

// One look at a screen's name. `opened` is the name opened for neither
// reading nor writing, a folder too (so that one is told apart), and
// held while the plan is carried out; `code` is why it did not open.
struct ScreenLook {
  std::wstring target;  // the name as the run opens and replaces it
  std::wstring full;    // as GetFullPathNameW makes it, or the name itself
  Handle opened{INVALID_HANDLE_VALUE};
  DWORD code = ERROR_SUCCESS;
  DWORD file_type = FILE_TYPE_UNKNOWN;  // of what opened
  DWORD attributes = 0;                 // of a disk file that opened
  bool over_input = false;              // what opened is one of the inputs
};

// The look at `target`, what opened compared with `inputs` (what the run
// read), its type asked of `api`.
ScreenLook look_at_screen(FileApi& api, const std::wstring& target, const std::vector<FileIdentity>& inputs);

// The plan for what `look` holds. A screen that would take the place of
// an input is refused; a name the system takes for a device is that
// device, written in place when it opened as one, refused when not; a
// name over Windows' limits is refused; what opened as no disk file is
// written in place; a folder and a read-only file are refused, as the
// system would refuse to replace them; any other file, and a name not
// there yet, is replaced whole. Any other refusal of the open refuses the
// screen with the system's words.
ScreenPlan plan_screen(const ScreenLook& look);

}  // namespace linepik
