#include "run/memory_reserve.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>

namespace linepik {
namespace {

// Both threads call the new handler, as two failed allocations would,
// once both are ready: the block must be freed once, which the sanitizer
// build and the C library's own checks catch when it is not. How the two
// meet is up to the scheduler, so the meeting is repeated.
TEST(MemoryReserve, TwoThreadsOutOfMemoryTogetherFreeItOnce) {
  for (int round = 0; round < 500; ++round) {
    const MemoryReserve reserve;
    ASSERT_TRUE(reserve.held());
    const std::new_handler handler = std::get_new_handler();
    ASSERT_NE(nullptr, handler);
    std::atomic<int> not_ready{2};
    std::atomic<int> refused{0};
    const auto run_out = [&] {
      not_ready.fetch_sub(1);
      while (not_ready.load() > 0) {
      }
      try {
        handler();
      } catch (const std::bad_alloc&) {
        refused.fetch_add(1);
      }
    };
    std::thread other(run_out);
    run_out();
    other.join();
    EXPECT_EQ(2, refused.load()) << "round " << round;
    EXPECT_FALSE(reserve.held()) << "round " << round;
    EXPECT_EQ(nullptr, std::get_new_handler()) << "a later failure fails at once, round " << round;
  }
}

TEST(MemoryReserve, GivesTheHandlerBackWhenItEnds) {
  const std::new_handler before = std::get_new_handler();
  {
    const MemoryReserve reserve;
    EXPECT_NE(before, std::get_new_handler());
  }
  EXPECT_EQ(before, std::get_new_handler());
}

}  // namespace
}  // namespace linepik
