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

  void write_out(std::string_view bytes) override { out_writes.emplace_back(bytes); }
  void write_err(std::string_view bytes) override { err_writes.emplace_back(bytes); }
};

}  // namespace linepik
