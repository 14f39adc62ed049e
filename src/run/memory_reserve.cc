#include "run/memory_reserve.h"

#include <cstdlib>

namespace linepik {

// malloc, not a nothrow new: that one throws inside, and a throw with no
// memory left ends the process.
MemoryReserve::MemoryReserve() : previous_(std::set_new_handler(release)) { reserve_ = std::malloc(reserve_size); }

MemoryReserve::~MemoryReserve() {
  std::set_new_handler(previous_);
  std::free(reserve_.exchange(nullptr));
}

void MemoryReserve::release() {
  std::free(reserve_.exchange(nullptr));
  std::set_new_handler(nullptr);
  throw std::bad_alloc();
}

}  // namespace linepik
