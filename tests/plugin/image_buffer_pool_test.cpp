// The frame blocks the plugin lends to Dart: freed ones come back to the next caller of the same
// size, and the pool keeps no more than it says.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "image_buffer_pool.h"

namespace {

using orvixsdk::ImageBufferPool;

constexpr size_t kFrame = 1920 * 1080 * 3;

TEST(ImageBufferPool, AFreedBlockServesTheNextOfItsSizeWhileAnotherStaysLive) {
  ImageBufferPool pool;
  uint8_t* live = pool.Allocate(kFrame);
  uint8_t* frame = pool.Allocate(kFrame);
  ASSERT_TRUE(live && frame);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(frame) % 64, 0u);
  frame[0] = 1;
  frame[kFrame - 1] = 2;
  for (int i = 0; i < 3; ++i) {
    pool.Free(frame);
    EXPECT_EQ(pool.Allocate(kFrame), frame);
  }
  pool.Free(frame);
  pool.Free(live);
  EXPECT_EQ(pool.KeptBlocks(), 2u);
}

TEST(ImageBufferPool, KeepsAFewAndDropsThoseOfAnotherSize) {
  ImageBufferPool pool;
  std::vector<uint8_t*> blocks;
  for (size_t i = 0; i < ImageBufferPool::kKeptBlocks + 2; ++i) blocks.push_back(pool.Allocate(kFrame));
  for (uint8_t* block : blocks) pool.Free(block);
  EXPECT_EQ(pool.KeptBlocks(), ImageBufferPool::kKeptBlocks);
  // The newest freed come back first.
  EXPECT_EQ(pool.Allocate(kFrame), blocks.back());
  // A new format: the blocks of the old one go.
  uint8_t* small = pool.Allocate(640 * 480 * 3);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(pool.KeptBlocks(), 0u);
  pool.Free(small);
  pool.Free(blocks.back());
}

TEST(ImageBufferPool, SizesWithoutABlock) {
  ImageBufferPool pool;
  EXPECT_EQ(pool.Allocate(0), nullptr);
  EXPECT_EQ(pool.Allocate(SIZE_MAX), nullptr);
  pool.Free(nullptr);
  EXPECT_EQ(pool.KeptBlocks(), 0u);
}

}  // namespace
