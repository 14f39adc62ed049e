#pragma once

// A test program built with failing_allocation.cc has the global operator
// new replaced: while counting, the allocation numbered `fail_at` fails,
// once, as the library's operator new does when malloc fails (the new
// handler runs, and without one bad_alloc is thrown).

#include <atomic>

namespace linepik::testing {

struct AllocationFailure {
  std::atomic<bool> counting{false};
  std::atomic<long> calls{0};
  std::atomic<long> fail_at{0};
  std::atomic<bool> failed{false};  // the allocation numbered fail_at was made, and failed

  // Counts from the next allocation on, the n-th failing.
  void start(long n) {
    calls = 0;
    failed = false;
    fail_at = n;
    counting = true;
  }
  void stop() { counting = false; }
};

extern AllocationFailure allocation_failure;

}  // namespace linepik::testing
