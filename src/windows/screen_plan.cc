/*
 * Decides, before a screen is written, whether its name can be used and in which way.
 * look_at_screen opens the target and gathers the facts; plan_screen then judges by those facts
 * alone, without going to the disk again. The handle stays open in the look, and whether it is
 * valid tells the plan if something is there; when it is not, the look's code says why.
 */
#include "windows/screen_plan.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "windows/windows_files.h"

namespace linepik {
namespace {

// Without a long-path manifest, a path the calls take is at most 259
// characters, and a name in a folder at most 255.
constexpr std::size_t longest_path = MAX_PATH - 1;
constexpr std::size_t longest_leaf = 255;

// The full path of a reserved name takes this form: NUL becomes \\.\NUL.
constexpr std::wstring_view device_prefix = L"\\\\.\\";

std::wstring full_path(const std::wstring& name) {
  const DWORD size = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (size == 0) return name;
  std::wstring full(size, L'\0');
  full.resize(::GetFullPathNameW(name.c_str(), size, full.data(), nullptr));
  return full;
}

// The length is passed, so no terminator is counted or cut off; an empty or failed conversion
// gives an empty text.
std::string utf8_of(const std::wstring& wide) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(std::max(size, 0)), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr, nullptr);
  return text;
}

// `name_unfit` marks a refusal due to the name itself, such as one too long; a directory is unfit
// without it.
ScreenPlan refused(ScreenTarget verdict, std::string cause, bool name_unfit = false) {
  return {ScreenWay::refuse, verdict, std::move(cause), name_unfit};
}

}  // namespace

ScreenLook look_at_screen(FileApi& api, const std::wstring& target, const std::vector<FileIdentity>& inputs) {
  // Access 0 asks for neither reading nor writing, only for facts about the file, and the backup
  // flag lets a directory be opened too, so that the plan can name it as one.
  ScreenLook look{target, full_path(target),
                  Handle(::CreateFileW(target.c_str(), 0, share_all, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr))};
  if (!look.opened.valid()) {
    look.code = ::GetLastError();
    return look;
  }
  // Decided on the file the name led to as it was opened, in any case of
  // its letters and by any of its names.
  const std::optional<FileIdentity> identity = identity_of_handle(look.opened.get());
  // A file whose identity cannot be read counts as no input.
  look.over_input = identity && std::find(inputs.begin(), inputs.end(), *identity) != inputs.end();
  look.file_type = api.file_type(look.opened.get());
  // A device or pipe has no file attributes to ask for.
  if (look.file_type != FILE_TYPE_DISK) return look;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(look.opened.get(), &info)) {
    look.code = ::GetLastError();
    // Closed so that the plan takes the target as one that could not be opened, with the code
    // saved just above.
    look.opened.close();
    return look;
  }
  look.attributes = info.dwFileAttributes;
  return look;
}

// The order of the tests decides which cause is told. An input comes first, then device names and
// lengths, and only then whether the file exists, so a name that is too long is refused as such
// even where nothing is there.
ScreenPlan plan_screen(const ScreenLook& look) {
  const bool there = look.opened.valid();
  if (there && look.over_input) return refused(ScreenTarget::refused, screen_over_input_cause());
  if (look.full.starts_with(device_prefix)) {
    const std::string device = "the device " + utf8_of(look.full.substr(device_prefix.size()));
    // Only a device that really opened is written in place; the same name leading to a disk file,
    // or to nothing, is refused.
    if (there && look.file_type != FILE_TYPE_DISK) return {ScreenWay::in_place, ScreenTarget::device, device};
    return refused(ScreenTarget::unfit,
                   "names " + device + ", which cannot be opened (" +
                       (there ? std::string("a disk file") : windows_reason(look.code)) + ")",
                   true);
  }
  // The run opens and replaces the screen by this name, not in the long form.
  const std::size_t leaf = look.full.size() - (look.full.find_last_of(L"\\/") + 1);
  const auto too_long = [](const char* what, std::size_t length, std::size_t longest) {
    return refused(ScreenTarget::unfit,
                   std::string("does not fit Windows' limits: its ") + what + " is " + std::to_string(length) +
                       " characters long, more than " + std::to_string(longest),
                   true);
  };
  if (leaf > longest_leaf) return too_long("name in its folder", leaf, longest_leaf);
  if (look.full.size() > longest_path) return too_long("full name", look.full.size(), longest_path);
  if (!there) {
    // The one code that means a new screen can be made here. A missing folder gives another code
    // and is refused with the system's reason.
    if (look.code == ERROR_FILE_NOT_FOUND) return {};
    return refused(ScreenTarget::refused, windows_reason(look.code));
  }
  if (look.file_type != FILE_TYPE_DISK) {
    return {ScreenWay::in_place, ScreenTarget::device, "the device " + utf8_of(look.full)};
  }
  if ((look.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return refused(ScreenTarget::unfit, "is a directory");
  // Told here, before anything is written, with the attribute named, as access denied alone would
  // not point to it.
  if ((look.attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return refused(ScreenTarget::refused, windows_reason(ERROR_ACCESS_DENIED) + " (a read-only file)");
  }
  // An ordinary disk file gets the same default plan as a name where nothing exists yet.
  return {};
}

}  // namespace linepik
