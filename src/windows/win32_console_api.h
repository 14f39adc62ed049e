/*
 * Binds the console interface to the real Win32 console. The object must outlive the
 * ConsoleSession and WindowsConsole made from it, since both go on calling it after their
 * construction.
 */
#pragma once

#include "windows/console_api.h"

namespace linepik {

// The console calls on the process's standard input and output handles.
class Win32ConsoleApi final : public ConsoleApi {
 public:
  Win32ConsoleApi();
  bool get_input_mode(std::uint32_t& mode) override;
  bool set_input_mode(std::uint32_t mode) override;
  bool get_output_mode(std::uint32_t& mode) override;
  bool set_output_mode(std::uint32_t mode) override;
  bool get_attribute(std::uint16_t& attribute) override;
  bool set_attribute(std::uint16_t attribute) override;
  void clear(std::uint16_t attribute) override;
  void write(std::u16string_view text) override;
  std::vector<InputEvent> peek_input() override;
  InputWait wait_for_input(std::uint32_t milliseconds) override;
  void sleep(std::uint32_t milliseconds) override;
  std::uint64_t milliseconds_now() override;

 private:
  // HANDLE is a void pointer, so this header needs no windows.h. The class does not close either
  // handle.
  void* input_;   // HANDLE
  void* output_;  // HANDLE
};

}  // namespace linepik
