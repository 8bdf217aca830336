/*
 * Keeps up to kKeptBlocks freed blocks under one mutex for reuse by exact size. Each block is a
 * 64-byte-aligned allocation with its size in the 64 header bytes ahead of the caller's pointer,
 * so Free needs no size. Deletions happen after the lock is released.
 */
#include "image_buffer_pool.h"

#include <algorithm>
#include <new>

namespace orvixsdk {
namespace {

// Each block carries its size in front of the bytes the caller sees, which start on a cache line.
constexpr size_t kHeader = 64;
constexpr std::align_val_t kAlignment{64};

}  // namespace

ImageBufferPool& ImageBufferPool::Instance() {
  static ImageBufferPool pool;
  return pool;
}

ImageBufferPool::~ImageBufferPool() {
  for (const Block& block : kept_) DeleteBlock(block.data);
}

uint8_t* ImageBufferPool::NewBlock(size_t size) {
  // Stops size + kHeader from wrapping past SIZE_MAX.
  if (size > SIZE_MAX - kHeader) return nullptr;
  auto* base = static_cast<uint8_t*>(::operator new(size + kHeader, kAlignment, std::nothrow));
  if (!base) return nullptr;
  *reinterpret_cast<size_t*>(base) = size;
  return base + kHeader;
}

// Valid only for pointers from NewBlock, and the same alignment must be passed to the aligned
// delete.
void ImageBufferPool::DeleteBlock(uint8_t* data) { ::operator delete(data - kHeader, kAlignment); }

size_t ImageBufferPool::SizeOf(const uint8_t* data) { return *reinterpret_cast<const size_t*>(data - kHeader); }

uint8_t* ImageBufferPool::Allocate(size_t size) {
  if (size == 0) return nullptr;
  std::vector<uint8_t*> released;
  {
    std::lock_guard lock(mutex_);
    // Searches newest first, so the most recently freed block of that size is reused.
    const auto same = std::find_if(kept_.rbegin(), kept_.rend(), [size](const Block& b) { return b.size == size; });
    if (same != kept_.rend()) {
      uint8_t* data = same->data;
      // std::next(same).base() is the forward iterator to the element the reverse iterator points
      // at.
      kept_.erase(std::next(same).base());
      return data;
    }
    // On a miss, every kept block has another size, so all of them are released, outside the lock.
    for (const Block& block : kept_) released.push_back(block.data);
    kept_.clear();
  }
  for (uint8_t* data : released) DeleteBlock(data);
  return NewBlock(size);
}

void ImageBufferPool::Free(void* block) {
  if (!block) return;
  auto* data = static_cast<uint8_t*>(block);
  uint8_t* released = nullptr;
  {
    std::lock_guard lock(mutex_);
    // When the pool is full, the oldest block makes room: with 4 kept, a fifth Free deletes the
    // first one freed.
    if (kept_.size() == kKeptBlocks) {
      released = kept_.front().data;
      kept_.erase(kept_.begin());
    }
    kept_.push_back({SizeOf(data), data});
  }
  if (released) DeleteBlock(released);
}

size_t ImageBufferPool::KeptBlocks() const {
  std::lock_guard lock(mutex_);
  return kept_.size();
}

}  // namespace orvixsdk
