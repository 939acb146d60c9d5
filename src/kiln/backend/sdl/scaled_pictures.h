// Copies of pictures at the size they are drawn at, for SDL's software renderer. A picture
// drawn stretched goes through a stretching blit, and a clipped stretching blit rounds its
// source to whole pixels, so repainting part of it samples other pixels than drawing it whole.
// Its copy at the drawn size is blitted one to one, and a clipped one-to-one blit is exact:
// repainting part of it then needs no more than that part. The copies are in the format the
// renderer blends fastest, so a picture decoded in another one is copied even at its own
// size; and a turned copy turns a copy at its size without cutting and scaling it first.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <tuple>

namespace kiln {

// A picture's part at a size: what one copy holds.
struct ScaledKey {
  SDL_Texture* texture = nullptr;
  SDL_Rect source{};  // in texture pixels
  int w = 0, h = 0;   // in output pixels

  auto tied() const { return std::tie(texture, source.x, source.y, source.w, source.h, w, h); }
  bool operator<(const ScaledKey& o) const { return tied() < o.tied(); }
};

class ScaledPictures {
 public:
  // A copy is made once a picture was drawn at one size in this many frames in a row: a size
  // that changes each frame (a picture growing) would make a copy per frame for nothing.
  static constexpr std::uint64_t kStableFrames = 3;
  // Copies not drawn for this many frames are dropped.
  static constexpr std::uint64_t kIdleFrames = 60;
  // No copy is made past this many pixels held in copies (4 bytes each), once those not drawn
  // in this frame or the one before are dropped to make room.
  static constexpr long kMostPixels = 4L << 20;

  explicit ScaledPictures(SDL_Renderer* renderer) : renderer_(renderer) {}
  ~ScaledPictures();
  ScaledPictures(const ScaledPictures&) = delete;
  ScaledPictures& operator=(const ScaledPictures&) = delete;

  // The copy of `key` for frame `frame`, made now if the size has been stable long enough;
  // null while there is none (the picture is then drawn stretched). Must not be called while
  // the renderer draws into a clipped area: making a copy switches its target.
  SDL_Texture* find(const ScaledKey& key, std::uint64_t frame);
  // Drops the copies not drawn since kIdleFrames before `frame`.
  void dropIdle(std::uint64_t frame);
  // Drops the copies of `texture`, which is about to go.
  void forget(SDL_Texture* texture);

  // A larger budget, for an output larger than a phone of 480x800.
  void setMostPixels(long most) { mostPixels_ = most; }

  std::size_t count() const { return entries_.size(); }
  long pixels() const { return pixels_; }

 private:
  struct Entry {
    SDL_Texture* copy = nullptr;
    bool failed = false;  // the copy could not be made: not tried again
    std::uint64_t firstInRow = 0, lastUsed = 0;
  };
  SDL_Texture* make(const ScaledKey& key);
  void dropUnusedSince(std::uint64_t frame);
  void drop(std::map<ScaledKey, Entry>::iterator it);

  SDL_Renderer* renderer_;
  std::map<ScaledKey, Entry> entries_;
  long pixels_ = 0;  // in copies made
  long mostPixels_ = kMostPixels;
};

}  // namespace kiln
