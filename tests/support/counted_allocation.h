// The program's global operator new and delete replaced by malloc-based ones that count every
// allocation and can fail the next one on a thread, as an exhausted heap would. Include it in one
// source file of a program only: it defines the replacements.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace counted_allocation {

inline std::atomic<uint64_t> count{0};  // every allocation of the process
inline thread_local bool failNext = false;  // armed, the next allocation on this thread fails

}  // namespace counted_allocation

// The compiler, which sees both sides inlined, would take free() after new for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  counted_allocation::count.fetch_add(1, std::memory_order_relaxed);
  if (counted_allocation::failNext) {
    counted_allocation::failNext = false;
    throw std::bad_alloc();
  }
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}
// Both forms of delete, or a sanitizer's own sized delete would free what malloc gave.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
#pragma GCC diagnostic pop
