#include "common/temporary_name.h"

#include <gtest/gtest.h>

namespace linepik {
namespace {

// Every name made is one the sweep takes for a temporary, whatever the
// process number. (Two alike are no fault: the file is created only where
// no file has the name, and another name is tried.)
TEST(TemporaryName, EveryNameMadeIsRecognised) {
  for (const std::uint64_t process : {std::uint64_t{0}, std::uint64_t{4242}, std::uint64_t{4'294'967'295}}) {
    for (int i = 0; i < 1000; ++i) {
      const std::string leaf = new_temporary_leaf(process);
      EXPECT_TRUE(is_temporary_leaf(leaf)) << leaf;
      EXPECT_TRUE(leaf.starts_with(".linepik-" + std::to_string(process) + "-")) << leaf;
    }
  }
}

}  // namespace
}  // namespace linepik
