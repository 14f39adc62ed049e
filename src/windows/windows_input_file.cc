#include "windows/windows_input_file.h"

#include <windows.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <optional>
#include <utility>

#include "windows/windows_handle.h"

namespace linepik {
namespace {

class WindowsInputFile final : public InputFile {
 public:
  explicit WindowsInputFile(Handle handle) : handle_(std::move(handle)) {}

  // The offset goes with each call, not through the handle's position, so
  // reads from several threads never meet.
  std::optional<std::size_t> read_at(std::uint64_t offset, char* into, std::size_t size,
                                     std::string& error) override {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD done = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (::ReadFile(handle_.get(), into, wanted, &done, &at)) return done;
    const DWORD code = ::GetLastError();
    if (code == ERROR_HANDLE_EOF) return 0;
    error = windows_reason(code);
    return std::nullopt;
  }

  std::optional<FileStamp> stamp(std::string& error) override {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle_.get(), &info)) {
      error = system_reason();
      return std::nullopt;
    }
    const auto size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    const auto ticks = (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime;
    return FileStamp{size, static_cast<std::int64_t>(ticks) * 100};  // 100-ns ticks
  }

  std::optional<FileIdentity> identity() override { return identity_of_handle(handle_.get()); }

  // The processors this process may run on, as its affinity limits them.
  std::size_t parallel_reads() override {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system)) return 1;
    return static_cast<std::size_t>(std::popcount(static_cast<std::uint64_t>(process)));
  }

 private:
  Handle handle_;
};

}  // namespace

// Only files on a disk are read: a console, a pipe or a device would block
// or never end, and a directory is no data file.
std::unique_ptr<InputFile> open_input_file(FileApi& api, const std::wstring& name, std::string& error) {
  Handle opened(
      ::CreateFileW(name.c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!opened.valid()) {
    error = system_reason();
    return nullptr;
  }
  const HANDLE handle = opened.get();
  auto file = std::make_unique<WindowsInputFile>(std::move(opened));
  BY_HANDLE_FILE_INFORMATION info{};
  if (api.file_type(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    error = "not a regular file";
    return nullptr;
  }
  return file;
}

}  // namespace linepik
