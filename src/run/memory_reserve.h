#pragma once

#include <atomic>
#include <cstddef>
#include <new>

namespace linepik {

// Memory held back for the end of a run. The first allocation that fails
// gives it back and fails, so that the failure can still be thrown, its
// message shown and its cause written, however little memory is left.
// The count's threads allocate too, and can run out together: the block
// is taken by exchange, so that one of them frees it and the rest find
// none.
class MemoryReserve {
 public:
  MemoryReserve();
  ~MemoryReserve();
  bool held() const { return reserve_.load() != nullptr; }
  MemoryReserve(const MemoryReserve&) = delete;
  MemoryReserve& operator=(const MemoryReserve&) = delete;

 private:
  static constexpr std::size_t reserve_size = std::size_t{16} * 1024;
  static inline std::atomic<void*> reserve_{nullptr};

  // The new handler while the reserve is held.
  static void release();

  std::new_handler previous_;
};

}  // namespace linepik
