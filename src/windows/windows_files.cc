#include "windows/windows_files.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "common/cp437.h"
#include "common/temporary_name.h"
#include "windows/screen_plan.h"
#include "windows/stale_temporaries.h"
#include "windows/windows_handle.h"
#include "windows/windows_input_file.h"

namespace linepik {

std::string windows_reason(unsigned long code) {
  char* message = nullptr;
  const DWORD size = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<char*>(&message), 0, nullptr);
  std::string text = size > 0 ? std::string(message, size) : "system error " + std::to_string(code);
  if (message != nullptr) ::LocalFree(message);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  return text;
}

namespace {

bool write_all(HANDLE handle, std::string_view bytes, std::string& error) {
  while (!bytes.empty()) {
    DWORD done = 0;
    const DWORD size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!::WriteFile(handle, bytes.data(), size, &done, nullptr)) {
      error = system_reason();
      return false;
    }
    if (done == 0) {
      error = windows_reason(ERROR_DISK_FULL);
      return false;
    }
    bytes.remove_prefix(done);
  }
  return true;
}

// A device such as NUL or CON: written in place, nothing to replace.
class DeviceScreenFile final : public ScreenFile {
 public:
  explicit DeviceScreenFile(Handle handle) : handle_(std::move(handle)) {}
  bool write(std::string_view bytes, std::string& error) override { return write_all(handle_.get(), bytes, error); }
  bool commit(std::string& error) override {
    if (handle_.close()) return true;
    error = system_reason();
    return false;
  }

 private:
  Handle handle_;
};

// A new temporary beside a screen, open for writing: closed and deleted
// when it goes unless kept, so that nothing that fails between its
// creation and its commit (memory for the screen's note or its object,
// among others) leaves it or its handle behind.
class OwnedTemporary {
 public:
  OwnedTemporary(FileApi& api, HANDLE handle, std::wstring name) noexcept
      : api_(api), handle_(handle), name_(std::move(name)) {}
  OwnedTemporary(OwnedTemporary&& other) noexcept
      : api_(other.api_), handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)),
        name_(std::move(other.name_)), kept_(std::exchange(other.kept_, true)) {}
  ~OwnedTemporary() {
    if (kept_) return;
    if (handle_ != INVALID_HANDLE_VALUE) api_.close(handle_);
    ::DeleteFileW(name_.c_str());
  }
  OwnedTemporary(const OwnedTemporary&) = delete;
  OwnedTemporary& operator=(const OwnedTemporary&) = delete;
  OwnedTemporary& operator=(OwnedTemporary&&) = delete;

  HANDLE handle() const { return handle_; }
  const std::wstring& name() const { return name_; }
  // Flushed to the disk and closed, for the move; false, with the
  // system's reason in `error`, when either fails. Closed either way.
  bool flush_and_close(std::string& error) {
    const bool flushed = api_.flush(handle_);
    const DWORD code = ::GetLastError();
    const bool closed = api_.close(std::exchange(handle_, INVALID_HANDLE_VALUE));
    if (flushed && closed) return true;
    error = flushed ? system_reason() : windows_reason(code);
    return false;
  }
  // It is the screen now: nothing is deleted.
  void keep() { kept_ = true; }

 private:
  FileApi& api_;
  HANDLE handle_;
  std::wstring name_;
  bool kept_ = false;
};

// A screen on the disk: written whole to a new file beside the old one,
// which then takes the old one's place in one step. Until then readers see
// the old screen; dropped before that, the new file goes and the old screen
// stays.
class ReplacingScreenFile final : public ScreenFile {
 public:
  ReplacingScreenFile(FileApi& api, OwnedTemporary temporary, std::wstring target, std::string note)
      : api_(api), temporary_(std::move(temporary)), target_(std::move(target)), note_(std::move(note)) {}

  const std::wstring& temporary() const { return temporary_.name(); }

  bool write(std::string_view bytes, std::string& error) override {
    return write_all(temporary_.handle(), bytes, error);
  }

  // A screen must be on the disk when the run says it is finished.
  bool commit(std::string& error) override {
    if (!temporary_.flush_and_close(error)) return false;
    if (!put_in_place(api_, temporary_.name(), target_, error)) return false;
    temporary_.keep();
    return true;
  }

  // What of the old screen the new one could not keep.
  std::string note() const override { return note_; }

 private:
  FileApi& api_;
  OwnedTemporary temporary_;
  std::wstring target_;
  std::string note_;
};

// The refusals of a move that last only while another program has the
// target open, or another run is putting its own screen there.
bool refused_while_held(std::uint32_t code) {
  return code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
}

// In the target's folder, so that the move stays within one volume; a name
// of its own for each screen, never a file already there (another run's
// temporary, or one planted to be renamed over the screen), and shared
// with no one while it is written. `folder` is in the long form, so the
// name may be longer than MAX_PATH when the target's is not.
HANDLE create_temporary(FileApi& api, const std::wstring& folder, DWORD access, std::wstring& temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string leaf = new_temporary_leaf(::GetCurrentProcessId());
    temporary = folder + std::wstring(leaf.begin(), leaf.end());
    const HANDLE handle = api.create_file(temporary, access, 0, CREATE_NEW);
    if (handle != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) return handle;
  }
  return INVALID_HANDLE_VALUE;
}

// What a replace keeps of the old screen, as the system's own replace
// does: its access list (not its owner: the new file is the running
// user's) and the attributes a user sets.
struct OldScreen {
  std::vector<unsigned char> access_list;  // empty: none to keep, or unread
  DWORD attributes;
};

// Set on the handle, so that the system takes the folder's inheritable
// entries anew for an access list that was not protected from them, and
// keeps them out of one that was.
DWORD access_list_kept_as(const std::vector<unsigned char>& descriptor) {
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ::GetSecurityDescriptorControl(const_cast<unsigned char*>(descriptor.data()), &control, &revision);
  return DACL_SECURITY_INFORMATION |
         ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION);
}

constexpr DWORD kept_attributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Given to the temporary before a byte is written, so that it is never
// open to more than the old screen was. What could not be given, or
// empty.
std::string keep_old_screen(FileApi& api, HANDLE temporary, const OldScreen& old) {
  std::string lost;
  if (!old.access_list.empty() &&
      !api.set_access_list(temporary, access_list_kept_as(old.access_list), old.access_list)) {
    lost = "access list (" + system_reason() + ")";
  }
  FILE_BASIC_INFO basic{};  // times of 0 stay as they are
  const DWORD attributes = old.attributes & kept_attributes;
  basic.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
  if (!::SetFileInformationByHandle(temporary, FileBasicInfo, &basic, sizeof basic)) {
    lost += (lost.empty() ? "" : " and ") + std::string("attributes (") + system_reason() + ")";
  }
  return lost;
}

bool same_folder(const std::wstring& one, const std::wstring& other) {
  return ::CompareStringOrdinal(one.c_str(), -1, other.c_str(), -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

bool put_in_place(FileApi& api, const std::wstring& temporary, const std::wstring& target, std::string& error) {
  constexpr std::uint64_t bound = std::chrono::milliseconds(screen_wait_bound).count();
  constexpr std::uint64_t longest_pause = 50;
  const std::uint64_t start = api.milliseconds_now();
  std::uint64_t pause = 1;
  while (true) {
    // On the disk when the move returns, as the new screen's bytes are.
    const std::uint32_t code = api.move_file(temporary, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (code == 0) return true;
    if (!refused_while_held(code)) {
      error = windows_reason(code);
      return false;
    }
    const std::uint64_t waited = api.milliseconds_now() - start;
    if (waited >= bound) {
      // Access is also denied for good by the old screen's rights. That is
      // asked only now: asking opens the old screen for deletion, which a
      // display opening it that moment would be refused.
      error = code == ERROR_ACCESS_DENIED && !api.deletion_allowed(target)
                  ? windows_reason(code)
                  : "another program held it open for " + screen_wait_bound_text();
      return false;
    }
    api.sleep(static_cast<std::uint32_t>(std::min(pause, bound - waited)));
    pause = std::min(pause * 2, longest_pause);
  }
}

LongForm long_form(const std::wstring& target) {
  const DWORD size = ::GetFullPathNameW(target.c_str(), 0, nullptr, nullptr);
  if (size == 0) return {};
  std::wstring full(size, L'\0');
  wchar_t* leaf = nullptr;
  const DWORD length = ::GetFullPathNameW(target.c_str(), size, full.data(), &leaf);
  if (length == 0) return {};
  if (length >= size || leaf == nullptr) {
    ::SetLastError(ERROR_INVALID_NAME);
    return {};
  }
  const auto folder_size = static_cast<std::size_t>(leaf - full.data());
  LongForm form{full.substr(0, folder_size), full.substr(folder_size, length - folder_size)};
  if (form.folder.starts_with(L"\\\\?\\") || form.folder.starts_with(L"\\\\.\\")) return form;
  if (form.folder.starts_with(L"\\\\")) {
    form.folder.replace(0, 2, L"\\\\?\\UNC\\");
  } else {
    form.folder.insert(0, L"\\\\?\\");
  }
  return form;
}

std::wstring wide_of_utf8(std::string_view text) {
  if (text.empty()) return {};
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::wstring wide_name(const Text& name) {
  const std::u16string wide = cp437_to_utf16(std::string_view(name).substr(0, name.find('\0')));
  return std::wstring(wide.begin(), wide.end());
}

// Opened with no right to read or write it, as create_screen looks at an
// old screen; a folder too, so that one is told apart.
std::optional<FileIdentity> WindowsFiles::identity_of(const Text& name) {
  Handle opened(::CreateFileW(wide_name(name).c_str(), 0, share_all, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!opened.valid()) return std::nullopt;
  return identity_of_handle(opened.get());
}

// A hard link, which NTFS gives; never over a name there.
bool WindowsFiles::add_name(const Text& name, const Text& kept, std::string& error) {
  if (!::CreateHardLinkW(wide_name(kept).c_str(), wide_name(name).c_str(), nullptr)) {
    error = system_reason();
    return false;
  }
  return true;
}

void WindowsFiles::remove_name(const Text& kept) { ::DeleteFileW(wide_name(kept).c_str()); }

std::unique_ptr<InputFile> WindowsFiles::open_for_reading(const Text& name, std::string& error) {
  return open_input_file(api_, wide_name(name), error);
}

// As plan_screen decides on one look at the name: a device (NUL, CON, a
// pipe) is written in place; a disk file, or a name not there yet, is
// replaced whole, and what killed runs left in its folder is removed once
// its temporary is made; anything else is refused here, before anything
// is written. The old screen is looked at with no right to read or write
// it, so that a display or another run holding it never makes this step
// fail.
std::unique_ptr<ScreenFile> WindowsFiles::create_screen(const Text& name, std::string& error) {
  const std::wstring target = wide_name(name);
  ScreenLook look = look_at_screen(api_, target, inputs_);
  const ScreenPlan plan = plan_screen(look);
  if (plan.way == ScreenWay::refuse) {
    error = plan.said;
    return nullptr;
  }
  if (plan.way == ScreenWay::in_place) {
    look.opened.close();
    Handle device(::CreateFileW(target.c_str(), GENERIC_WRITE, share_all, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!device.valid()) {
      error = system_reason();
      return nullptr;
    }
    return std::make_unique<DeviceScreenFile>(std::move(device));
  }
  std::optional<OldScreen> old;
  std::string lost;  // what of the old screen is not kept
  if (look.opened.valid()) {
    look.opened.close();
    old = OldScreen{api_.access_list_of(target), look.attributes};
    if (old->access_list.empty()) lost = "access list (" + system_reason() + ")";
  }
  const LongForm form = long_form(target);
  if (form.folder.empty()) {
    error = system_reason();
    return nullptr;
  }
  std::wstring temporary;
  const bool keeps_access_list = old && !old->access_list.empty();
  HANDLE handle = create_temporary(api_, form.folder, keeps_access_list ? GENERIC_WRITE | WRITE_DAC : GENERIC_WRITE,
                                   temporary);
  if (handle == INVALID_HANDLE_VALUE && keeps_access_list && ::GetLastError() == ERROR_ACCESS_DENIED) {
    // The folder's rights may keep even the owner from changing a new
    // file's: the screen is still replaced.
    lost = "access list (" + system_reason() + ")";
    old->access_list.clear();
    handle = create_temporary(api_, form.folder, GENERIC_WRITE, temporary);
  }
  if (handle == INVALID_HANDLE_VALUE) {
    error = system_reason();
    return nullptr;
  }
  OwnedTemporary owned(api_, handle, std::move(temporary));
  if (old) {
    const std::string not_given = keep_old_screen(api_, handle, *old);
    if (!not_given.empty()) lost += (lost.empty() ? "" : " and ") + not_given;
  }
  std::string note = lost.empty() ? "" : "is in place, but the new file could not keep the old one's " + lost;
  auto screen = std::make_unique<ReplacingScreenFile>(api_, std::move(owned), target, std::move(note));
  // The sweep ages what it finds against the temporary just made.
  if (std::none_of(swept_folders_.begin(), swept_folders_.end(),
                   [&](const std::wstring& swept) { return same_folder(swept, form.folder); })) {
    swept_folders_.push_back(form.folder);
    remove_stale_temporaries(api_, form.folder, screen->temporary());
  }
  remove_stale_temporaries_of(api_, form.folder, form.leaf, screen->temporary());
  return screen;
}

// What create_screen would meet, only looked at: the same look and plan,
// a device opened with no right to write it (create_screen opens it to
// write), and a name not there yet needs its folder.
ScreenTarget WindowsFiles::check_screen(const Text& name, std::string& error) {
  const std::wstring target = wide_name(name);
  const ScreenLook look = look_at_screen(api_, target, inputs_);
  const ScreenPlan plan = plan_screen(look);
  if (plan.way != ScreenWay::replace) {
    error = plan.said + (plan.name_unfit ? ": a run fails on it" : "");
    return plan.verdict;
  }
  if (look.opened.valid()) return ScreenTarget::file;
  const std::size_t slash = target.find_last_of(L"\\/:");
  const std::wstring folder = slash == std::wstring::npos ? L"." : target.substr(0, slash + 1);
  const DWORD folder_attributes = ::GetFileAttributesW(folder.c_str());
  if (folder_attributes == INVALID_FILE_ATTRIBUTES || !(folder_attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    error = "folder: " + windows_reason(folder_attributes == INVALID_FILE_ATTRIBUTES ? ::GetLastError() : ERROR_DIRECTORY);
    return ScreenTarget::refused;
  }
  return ScreenTarget::file;
}

}  // namespace linepik
