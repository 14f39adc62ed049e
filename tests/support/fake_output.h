#pragma once

#include <string>
#include <vector>

#include "common/platform.h"

namespace linepik {

// Standard output and error in memory, each write kept apart, so that a
// test sees how a line was cut into writes as well as what it says.
class FakeOutput final : public Output {
 public:
  std::vector<std::string> out_writes;
  std::vector<std::string> err_writes;

  // Set, every write to that stream is refused with it as the reason.
  std::string out_refused;
  std::string err_refused;

  void write_out(std::string_view bytes) override { write(bytes, out_refused, out_writes, out_failed_); }
  void write_err(std::string_view bytes) override { write(bytes, err_refused, err_writes, err_failed_); }
  std::string out_failure() const override { return out_failed_; }
  std::string err_failure() const override { return err_failed_; }

 private:
  static void write(std::string_view bytes, const std::string& refused, std::vector<std::string>& writes,
                    std::string& failed) {
    if (refused.empty()) {
      writes.emplace_back(bytes);
    } else if (failed.empty()) {
      failed = refused;
    }
  }
  std::string out_failed_;
  std::string err_failed_;
};

}  // namespace linepik
