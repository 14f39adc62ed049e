#include "support/failing_allocation.h"

#include <cstdlib>
#include <new>

namespace linepik::testing {

AllocationFailure allocation_failure;

}  // namespace linepik::testing

namespace {

using linepik::testing::allocation_failure;

// As the library's operator new does when malloc fails: the new handler
// runs (a run's memory reserve gives its memory back there and throws),
// and without one bad_alloc is thrown.
void* allocate(std::size_t size) {
  if (size == 0) size = 1;
  const bool fail = allocation_failure.counting && ++allocation_failure.calls == allocation_failure.fail_at;
  void* memory = fail ? nullptr : std::malloc(size);
  if (fail) allocation_failure.failed = true;
  while (memory == nullptr) {
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
    memory = std::malloc(size);
  }
  return memory;
}

void* allocate_or_null(std::size_t size) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate_or_null(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate_or_null(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
