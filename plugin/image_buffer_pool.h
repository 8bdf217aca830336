// The blocks the frame exports hand to Dart. A caller that polls at the frame rate frees a block
// and asks for one of the same size at once; the pool keeps a few freed blocks for that, so the
// frames land in memory that is already mapped instead of memory the C library returned to the
// system a moment ago (a fresh multi-megabyte block faults in every page of it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace orvixsdk {

class ImageBufferPool {
 public:
  // Freed blocks kept for reuse, at most.
  static constexpr size_t kKeptBlocks = 4;

  static ImageBufferPool& Instance();

  ImageBufferPool() = default;
  ImageBufferPool(const ImageBufferPool&) = delete;
  ImageBufferPool& operator=(const ImageBufferPool&) = delete;
  ~ImageBufferPool();

  // A block of `size` bytes (not initialised), null when `size` is not positive or memory is
  // exhausted. A kept block of that size first; asking for another size releases the kept blocks
  // of other sizes, as the stream's format changed.
  uint8_t* Allocate(size_t size);
  // Takes back a block of Allocate; null is ignored.
  void Free(void* block);
  size_t KeptBlocks() const;

 private:
  struct Block {
    size_t size;
    uint8_t* data;
  };

  static uint8_t* NewBlock(size_t size);
  static void DeleteBlock(uint8_t* data);
  static size_t SizeOf(const uint8_t* data);

  mutable std::mutex mutex_;
  std::vector<Block> kept_;  // oldest first
};

}  // namespace orvixsdk
