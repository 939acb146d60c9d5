// The large blocks SDL frees while a turned copy is drawn, kept for its next allocation: which
// are kept and handed out, their bound, and when they go back to the heap.
#include "kiln/backend/sdl/block_reuse.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>

namespace kiln {
namespace {

// A heap that knows each block's size and counts what goes back to it.
struct CountedHeap {
  static inline std::map<void*, std::size_t> live;
  static inline int released = 0;
  static void* allocate(std::size_t size) {
    void* block = std::malloc(size);
    live[block] = size;
    return block;
  }
  static void release(void* block) {
    live.erase(block);
    ++released;
    std::free(block);
  }
  static std::size_t usableSize(void* block) { return live.at(block); }
  static BlockReuse::Heap heap() { return {&allocate, &release, &usableSize}; }
};

constexpr std::size_t kLeast = BlockReuse::kLeast;

TEST(BlockReuse, ALargeBlockFreedIsHandedToTheNextAllocationThatFitsAndGoesBackAfterAFrame) {
  BlockReuse blocks(CountedHeap::heap());
  {
    // Freed without a Keeping (a picture decoded, a sound): back to the heap at once.
    void* block = blocks.allocate(kLeast);
    blocks.release(block);
    EXPECT_EQ(blocks.keptBlocks(), 0u);
  }
  BlockReuse::Keeping keeping;
  struct Case {
    const char* what;
    std::size_t freed, asked;
    bool kept, reused;
  };
  const Case cases[] = {
      {"the same size", kLeast, kLeast, true, true},
      {"a little smaller", kLeast + 4096, kLeast, true, true},
      {"twice the size asked: still", 2 * kLeast, kLeast, true, true},
      {"more than twice: a small request holds no large block", 2 * kLeast + 2, kLeast, true,
       false},
      {"too small for the request", kLeast, kLeast + 1, true, false},
      {"a block under the least: freed at once", kLeast - 1, kLeast - 1, false, false},
      {"past the largest: freed at once", BlockReuse::kLargest + 1, BlockReuse::kLargest + 1, false,
       false},
  };
  for (const Case& c : cases) {
    void* block = blocks.allocate(c.freed);
    blocks.release(block);
    EXPECT_EQ(blocks.keptBlocks(), c.kept ? 1u : 0u) << c.what;
    void* again = blocks.allocate(c.asked);
    if (c.reused) {
      EXPECT_EQ(again, block) << c.what;
    }
    EXPECT_EQ(blocks.keptBlocks(), c.kept && !c.reused ? 1u : 0u) << c.what;
    blocks.release(again);
    blocks.endFrame();
    blocks.endFrame();
    EXPECT_EQ(blocks.keptBlocks(), 0u) << c.what << ": let go after the frame after";
  }
  // One kept through the end of the frame that freed it, gone at the end of the next.
  void* block = blocks.allocate(kLeast);
  blocks.release(block);
  blocks.endFrame();
  EXPECT_EQ(blocks.keptBlocks(), 1u);
  blocks.endFrame();
  EXPECT_EQ(blocks.keptBlocks(), 0u);
  EXPECT_TRUE(CountedHeap::live.empty()) << "every block back in the heap";
}

TEST(BlockReuse, WhatIsKeptStaysWithinItsBlocksAndBytes) {
  BlockReuse blocks(CountedHeap::heap());
  BlockReuse::Keeping keeping;
  // The block limit itself, then one more: that one goes back to the heap.
  std::vector<void*> some;
  for (std::size_t i = 0; i <= BlockReuse::kMostBlocks; ++i)
    some.push_back(blocks.allocate(kLeast));
  CountedHeap::released = 0;
  for (void* block : some) blocks.release(block);
  EXPECT_EQ(blocks.keptBlocks(), BlockReuse::kMostBlocks);
  EXPECT_EQ(CountedHeap::released, 1);
  blocks.endFrame();
  blocks.endFrame();
  // The byte limit: two of the largest fill it, a third goes back.
  const std::size_t large = BlockReuse::kLargest;
  ASSERT_EQ(2 * large, BlockReuse::kMostBytes);
  void* a = blocks.allocate(large);
  void* b = blocks.allocate(large);
  void* c = blocks.allocate(large);
  CountedHeap::released = 0;
  blocks.release(a);
  blocks.release(b);
  blocks.release(c);
  EXPECT_EQ(blocks.keptBytes(), BlockReuse::kMostBytes);
  EXPECT_EQ(CountedHeap::released, 1);
}

TEST(BlockReuse, SdlAllocatesThroughItAndAZeroedBlockIsZeroedWhenReused) {
  BlockReuse::serveSdl();
  BlockReuse::serveSdl();  // once only
  const std::size_t size = 300 * 1024;
  auto* block = static_cast<unsigned char*>(SDL_malloc(size));
  ASSERT_TRUE(block);
  std::memset(block, 0xAB, size);
  {
    BlockReuse::Keeping keeping;
    SDL_free(block);
  }
  auto* zeroed = static_cast<unsigned char*>(SDL_calloc(1, size));
  ASSERT_EQ(zeroed, block) << "the block freed, handed out again";
  std::size_t dirty = 0;
  for (std::size_t i = 0; i < size; ++i) dirty += zeroed[i] != 0;
  EXPECT_EQ(dirty, 0u);
  SDL_free(zeroed);
  // SDL's own small allocations and its reallocations go to the heap as before.
  void* small = SDL_malloc(16);
  void* grown = SDL_realloc(small, 64 * 1024);
  ASSERT_TRUE(grown);
  SDL_free(grown);
  EXPECT_EQ(SDL_calloc(SIZE_MAX / 2, 4), nullptr) << "an overflowing count";
  BlockReuse::endSdlFrame();
  BlockReuse::endSdlFrame();
}

}  // namespace
}  // namespace kiln
