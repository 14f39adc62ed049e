#include "windows/stale_temporaries.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <new>
#include <string_view>

#include "common/temporary_name.h"

namespace linepik {
namespace {

std::uint64_t ticks(const FILETIME& time) {  // of 100 ns
  return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

// The name as the narrow text it must be to be a temporary's; empty for
// any other character.
std::string ascii(const wchar_t* name) {
  std::string text;
  for (; *name != L'\0'; ++name) {
    if (*name > 0x7f) return {};
    text += static_cast<char>(*name);
  }
  return text;
}

// `name` is `leaf`, of either case, then ".~", decimal digits, "-", decimal
// digits and ".tmp".
bool is_old_temporary_of(std::wstring_view name, const std::wstring& leaf) {
  if (name.size() <= leaf.size() ||
      ::CompareStringOrdinal(name.data(), static_cast<int>(leaf.size()), leaf.c_str(), static_cast<int>(leaf.size()),
                             TRUE) != CSTR_EQUAL) {
    return false;
  }
  std::wstring_view rest = name.substr(leaf.size());
  if (!rest.starts_with(L".~") || !rest.ends_with(L".tmp")) return false;
  rest = rest.substr(2, rest.size() - 6);
  const std::size_t dash = rest.find(L'-');
  if (dash == std::wstring_view::npos) return false;
  const auto digit = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
  const auto number = [&](std::wstring_view digits) {
    return !digits.empty() && std::all_of(digits.begin(), digits.end(), digit);
  };
  return number(rest.substr(0, dash)) && number(rest.substr(dash + 1));
}

// Looked at through a handle that reads attributes only, which no sharing
// mode refuses, and opens a link itself, not what it leads to.
bool look_at(const std::wstring& name, BY_HANDLE_FILE_INFORMATION& info) {
  const HANDLE handle = ::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool read = ::GetFileInformationByHandle(handle, &info) != 0;
  ::CloseHandle(handle);
  return read;
}

// `now` is the last write of the run's own new temporary: the file
// system's clock, which stamped the others too.
bool stale_file_of_one_link(const std::wstring& name, std::uint64_t now) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!look_at(name, info)) return false;
  constexpr DWORD kept = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY;
  constexpr std::uint64_t age = std::chrono::duration_cast<std::chrono::nanoseconds>(stale_temporary_age).count() / 100;
  const std::uint64_t written = ticks(info.ftLastWriteTime);
  return (info.dwFileAttributes & kept) == 0 && info.nNumberOfLinks == 1 && written <= now && now - written >= age;
}

class Search {
 public:
  Search(const std::wstring& pattern, WIN32_FIND_DATAW& found)
      : handle_(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0)) {}
  ~Search() {
    if (handle_ != INVALID_HANDLE_VALUE) ::FindClose(handle_);
  }
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Of the names in `folder` that the pattern `head` + `tail` matches, those
// `is_temporary` takes for a temporary's. Memory running short while names
// are put together ends the sweep, not the run.
template <typename IsTemporary>
void remove_matching(FileApi& api, const std::wstring& folder, const std::wstring& own, const std::wstring& head,
                     const wchar_t* tail, IsTemporary is_temporary) noexcept {
  try {
    BY_HANDLE_FILE_INFORMATION made{};
    if (!look_at(own, made)) return;
    const std::uint64_t now = ticks(made.ftLastWriteTime);
    WIN32_FIND_DATAW found{};
    const Search search(folder + head + tail, found);
    if (search.get() == INVALID_HANDLE_VALUE) return;
    do {
      if (!is_temporary(found.cFileName)) continue;
      const std::wstring name = folder + found.cFileName;
      if (stale_file_of_one_link(name, now) && api.owned_by_running_user(name)) ::DeleteFileW(name.c_str());
    } while (::FindNextFileW(search.get(), &found));
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace

void remove_stale_temporaries(FileApi& api, const std::wstring& folder, const std::wstring& own) noexcept {
  remove_matching(api, folder, own, {}, L".linepik-*.tmp",
                  [](const wchar_t* name) { return is_temporary_leaf(ascii(name)); });
}

void remove_stale_temporaries_of(FileApi& api, const std::wstring& folder, const std::wstring& leaf,
                                 const std::wstring& own) noexcept {
  remove_matching(api, folder, own, leaf, L".~*-*.tmp",
                  [&](const wchar_t* name) { return is_old_temporary_of(name, leaf); });
}

}  // namespace linepik
