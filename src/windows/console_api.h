#pragma once

// The few console calls the Windows console needs, behind an interface of
// their own: wine cannot stand in for a real console, so the console's
// logic is tested against a fake of these.

#include <cstdint>
#include <string_view>
#include <vector>

namespace linepik {

enum class InputEvent { key_down, key_up, other };
enum class InputWait { input, timeout, failed };

class ConsoleApi {
 public:
  virtual ~ConsoleApi() = default;
  virtual bool get_input_mode(std::uint32_t& mode) = 0;
  virtual bool set_input_mode(std::uint32_t mode) = 0;
  virtual bool get_output_mode(std::uint32_t& mode) = 0;
  virtual bool set_output_mode(std::uint32_t mode) = 0;
  virtual bool get_attribute(std::uint16_t& attribute) = 0;
  virtual bool set_attribute(std::uint16_t attribute) = 0;
  // Every cell a space in `attribute`, the cursor at the top-left cell.
  virtual void clear(std::uint16_t attribute) = 0;
  virtual void write(std::u16string_view text) = 0;
  // The events waiting in the input buffer, oldest first, left there.
  virtual std::vector<InputEvent> peek_input() = 0;
  // Until the input buffer holds an event or the time is up.
  virtual InputWait wait_for_input(std::uint32_t milliseconds) = 0;
  virtual void sleep(std::uint32_t milliseconds) = 0;
  virtual std::uint64_t milliseconds_now() = 0;
};

}  // namespace linepik
