// Large blocks that SDL frees, kept for its next allocation that fits. SDL's software renderer
// makes a picture of its own at every turned copy (the turned picture, zeroed, then laid on the
// frame) and frees it at once. Past glibc's mmap threshold (held at 256 KiB, see
// picture_cache.cpp) each such block is mapped afresh, zeroed by the kernel page by page as it
// is first touched, and unmapped again: on a 1080x1920 phone About's ten signs took about 7,800
// page faults a second, where the same pictures at 480x800 stay below the threshold and cost
// none. Only what a thread frees while it holds a Keeping (the sink's turned copies) is kept:
// other large frees (decoded pictures converted, sounds) go back to the heap at once, so that
// what a screen holds at its peak stays as it was. A block kept is handed out again, at most
// twice the size asked for, and let go at the end of the frame after the one that freed it if
// nothing took it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace kiln {

class BlockReuse {
 public:
  // Smaller blocks go back to the heap at once; so do larger ones than kLargest (a picture
  // let go, such as a 480x800 background at 1.5 MB, is memory given back). A turned sign's
  // picture is about 300 KB on a 1080x1920 phone, 520 KB on a 1440x3200 one.
  static constexpr std::size_t kLeast = 256 * 1024;
  static constexpr std::size_t kLargest = 1024 * 1024;
  // The bound of what is kept: blocks, and their bytes.
  static constexpr std::size_t kMostBlocks = 4;
  static constexpr std::size_t kMostBytes = 2 * 1024 * 1024;

  struct Heap {
    void* (*allocate)(std::size_t);
    void (*release)(void*);
    std::size_t (*usableSize)(void*);
  };
  explicit BlockReuse(Heap heap) : heap_(heap) {}
  BlockReuse(const BlockReuse&) = delete;
  BlockReuse& operator=(const BlockReuse&) = delete;
  ~BlockReuse();

  // A block of at least `size` bytes: a kept one where one fits, else the heap's.
  void* allocate(std::size_t size);
  // The same, zeroed.
  void* allocateZeroed(std::size_t count, std::size_t size);
  // Keeps the block if the calling thread holds a Keeping and it is within the bounds.
  void release(void* block);
  // Lets go what was kept before the frame now ending and not taken since.
  void endFrame();

  std::size_t keptBlocks() const;
  std::size_t keptBytes() const;

  // While one lives, the large blocks this thread frees are kept.
  class Keeping {
   public:
    Keeping();
    ~Keeping();
    Keeping(const Keeping&) = delete;
    Keeping& operator=(const Keeping&) = delete;
  };

  // Has SDL allocate through one BlockReuse over the C heap from now on (once; later calls do
  // nothing). Blocks SDL allocated before are the same heap's, freed through it alike.
  static void serveSdl();
  // Ends the frame of the one serving SDL, if any.
  static void endSdlFrame();

 private:
  struct Kept {
    void* block;
    std::size_t bytes;
    std::uint64_t frame;
  };
  Heap heap_;
  mutable std::mutex mutex_;
  std::vector<Kept> kept_;
  std::size_t bytes_ = 0;
  std::uint64_t frame_ = 0;
};

}  // namespace kiln
