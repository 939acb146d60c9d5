/*
 * Stands between SDL's allocator and the C heap, holding back some freed blocks for later
 * requests. release stamps a block with the current frame and lists it, allocate takes it off the
 * list, and endFrame returns stale ones to the heap. One mutex guards the list, its byte total and
 * the frame count. serveSdl installs the shared instance that the sdl functions and endSdlFrame
 * reach.
 */
#include "kiln/backend/sdl/block_reuse.h"

#include <SDL.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace kiln {

namespace {

// A count rather than a flag, so that Keepings may nest; per thread, so one thread's Keeping
// leaves the others' frees alone.
thread_local int keepings = 0;

}  // namespace

BlockReuse::Keeping::Keeping() {
  ++keepings;
}

BlockReuse::Keeping::~Keeping() {
  --keepings;
}

BlockReuse::~BlockReuse() {
  for (const Kept& k : kept_) heap_.release(k.block);
}

void* BlockReuse::allocate(std::size_t size) {
  if (size >= kLeast && size <= kLargest) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The smallest that fits, not more than twice the size: a small request never holds a
    // large block.
    std::size_t best = kept_.size();
    // For 300 KB a kept 400 KB block fits, but a 700 KB one does not, as half of it exceeds 300.
    for (std::size_t i = 0; i < kept_.size(); ++i)
      if (kept_[i].bytes >= size && kept_[i].bytes / 2 <= size &&
          (best == kept_.size() || kept_[i].bytes < kept_[best].bytes))
        best = i;
    if (best < kept_.size()) {
      void* block = kept_[best].block;
      bytes_ -= kept_[best].bytes;
      kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(best));
      return block;
    }
  }
  return heap_.allocate(size);
}

void* BlockReuse::allocateZeroed(std::size_t count, std::size_t size) {
  // Dividing first catches a product that would wrap round to a small size.
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  void* block = allocate(count * size);
  // A reused block still holds its last user's bytes.
  if (block) std::memset(block, 0, count * size);
  return block;
}

void BlockReuse::release(void* block) {
  if (!block) return;
  // Without a Keeping the size reads 0, which fails the test below and sends the block to the
  // heap.
  const std::size_t bytes = keepings > 0 ? heap_.usableSize(block) : 0;
  if (bytes >= kLeast && bytes <= kLargest) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (kept_.size() < kMostBlocks && bytes_ + bytes <= kMostBytes) {
      kept_.push_back({block, bytes, frame_});
      bytes_ += bytes;
      return;
    }
  }
  heap_.release(block);
}

void BlockReuse::endFrame() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Backwards, so that erasing moves only entries already visited.
  for (std::size_t i = kept_.size(); i-- > 0;) {
    // A block freed in frame 5 survives the end of 5 and goes at the end of 6.
    if (kept_[i].frame >= frame_) continue;
    heap_.release(kept_[i].block);
    bytes_ -= kept_[i].bytes;
    kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  ++frame_;
}

std::size_t BlockReuse::keptBlocks() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return kept_.size();
}

std::size_t BlockReuse::keptBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bytes_;
}

namespace {

// Made once and never destroyed: SDL may free through it until the process ends.
std::atomic<BlockReuse*> sdlBlocks{nullptr};

void* sdlMalloc(std::size_t size) {
  return sdlBlocks.load()->allocate(size);
}
void* sdlCalloc(std::size_t count, std::size_t size) {
  return sdlBlocks.load()->allocateZeroed(count, size);
}
void* sdlRealloc(void* block, std::size_t size) {
  return std::realloc(block, size);
}
void sdlFree(void* block) {
  sdlBlocks.load()->release(block);
}

}  // namespace

void BlockReuse::serveSdl() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto* blocks = new BlockReuse({&std::malloc, &std::free, &malloc_usable_size});
    blocks->kept_.reserve(kMostBlocks);  // nothing allocated while a lock is held
    sdlBlocks = blocks;
    // Comes after the pointer is stored, because the functions use it without a null check.
    SDL_SetMemoryFunctions(sdlMalloc, sdlCalloc, sdlRealloc, sdlFree);
  });
}

void BlockReuse::endSdlFrame() {
  if (BlockReuse* blocks = sdlBlocks) blocks->endFrame();
}

}  // namespace kiln
