// The renderer's decoded pictures: one texture per file, decoded on first use and kept for the
// frames after, within a budget of bytes. Past the budget the pictures drawn longest ago go,
// and only those not drawn for a while: a picture the frame draws, or drew a moment ago (a
// screen fading out), is never dropped. A dropped picture is decoded again when it is next
// drawn. Each texture takes 4 bytes a pixel (what SDL's software renderer keeps).
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "kiln/sheet/frame_list.h"

namespace kiln {

class PictureCache {
 public:
  // About eight screens' backgrounds at 480 x 800 (1.5 MB each): what one screen shows, the
  // screen it came from and the pictures shared by all of them, with room to spare.
  static constexpr std::size_t kBudgetBytes = 12u << 20;
  // A picture not drawn in this many frames may go once the cache is over its budget.
  static constexpr std::uint64_t kIdleFrames = 30;

  struct Entry {
    SDL_Texture* texture = nullptr;  // null when the file could not be decoded
    IntSize size;                    // in pixels
    std::uint64_t lastUsed = 0;      // the frame that last drew it
  };

  // `dropping` hears of each texture just before it is destroyed (copies made of it go too).
  PictureCache(SDL_Renderer* renderer, std::function<void(SDL_Texture*)> dropping,
               std::size_t budget = kBudgetBytes);
  ~PictureCache();
  PictureCache(const PictureCache&) = delete;
  PictureCache& operator=(const PictureCache&) = delete;

  // The picture of `path`, decoded now if it is not kept, as drawn in `frame`.
  const Entry& get(const std::string& path, std::uint64_t frame);
  // At the end of `frame`: while over the budget, drops the pictures drawn longest ago among
  // those not drawn since kIdleFrames before it.
  void trim(std::uint64_t frame);
  // Drops the picture of a file written again.
  void forget(const std::string& path);

  std::size_t count() const { return entries_.size(); }
  std::size_t bytes() const { return bytes_; }
  std::size_t budget() const { return budget_; }
  bool holds(const std::string& path) const { return entries_.count(path) > 0; }

 private:
  static std::size_t bytesOf(const Entry& e) {
    return static_cast<std::size_t>(e.size.w) * static_cast<std::size_t>(e.size.h) * 4;
  }
  void drop(std::map<std::string, Entry>::iterator it);

  SDL_Renderer* renderer_;
  std::function<void(SDL_Texture*)> dropping_;
  std::size_t budget_;
  std::size_t bytes_ = 0;
  std::map<std::string, Entry> entries_;
};

}  // namespace kiln
