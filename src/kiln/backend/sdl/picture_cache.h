// The renderer's decoded pictures: one texture per file, decoded on first use and kept for the
// frames after, within a budget of bytes. Past the budget the pictures drawn longest ago go,
// and only those not on the screen: a picture the frame draws, or the frame before drew, is
// never dropped. A dropped picture is decoded again when it is next drawn. Frames are drawn
// only when something changed, so a screen left alone for minutes is still "the frame before":
// the budget is kept both at the end of each frame and before each new picture is decoded
// (a screen being built), so that what a screen gone long ago held goes before the next one
// takes its place. Each texture counts 4 bytes a pixel (what SDL's software renderer keeps).
// A picture drawn whole (not cut into a sheet's frames) may be decoded smaller than its file,
// at the screen's pixels (see picture_decode.h): such a texture is kept apart from the whole
// decode of the same file, which a sheet's frames need.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "kiln/sheet/frame_list.h"

namespace kiln {

class PictureCache {
 public:
  // What the screens gone may leave behind: what the screen shows is kept whatever the budget.
  // About a background and two sheets at 480 x 800 (a background is 1.5 MB): a screen
  // visited again decodes most of its pictures again (a few milliseconds), and each screen
  // stays within 40 MB with the libraries' 24 MB.
  static constexpr std::size_t kBudgetBytes = 4u << 20;
  // A picture not drawn in this many frames before the present one may go once the cache is
  // over its budget: one, so that a picture drawn in the last frame but not yet reached in the
  // frame being drawn stays.
  static constexpr std::uint64_t kIdleFrames = 1;

  struct Entry {
    SDL_Texture* texture = nullptr;  // null when the file could not be decoded
    IntSize size;                    // in pixels
    std::uint64_t lastUsed = 0;      // the frame that last drew it
  };
  // How a picture is drawn: its frames cut from the file's pixels, or whole.
  enum class Use { Frames, Whole };

  // `dropping` hears of each texture just before it is destroyed (copies made of it go too).
  PictureCache(SDL_Renderer* renderer, std::function<void(SDL_Texture*)> dropping,
               std::size_t budget = kBudgetBytes);
  ~PictureCache();
  PictureCache(const PictureCache&) = delete;
  PictureCache& operator=(const PictureCache&) = delete;

  // The picture of `path` as drawn in `frame`; decoded now if it is not kept, after the
  // budget was made room for (trim). Drawn whole, it may be smaller than the file.
  const Entry& get(const std::string& path, std::uint64_t frame, Use use = Use::Frames);
  // At the end of `frame`: while over the budget, drops the pictures drawn longest ago among
  // those not drawn since kIdleFrames before it.
  void trim(std::uint64_t frame);
  // Drops the picture of a file written again.
  void forget(const std::string& path);

  // The screen's pixels per content unit, which a picture drawn whole is decoded for (0, by
  // default: the display's, pictureScale()).
  void setContentScale(double scale) { contentScale_ = scale; }

  std::size_t count() const { return entries_.size(); }
  std::size_t bytes() const { return bytes_; }
  std::size_t budget() const { return budget_; }
  bool holds(const std::string& path) const {
    return entries_.count({path, false}) > 0 || entries_.count({path, true}) > 0;
  }

 private:
  // A file, and whether its texture is smaller than the file (decoded to be drawn whole).
  using Key = std::pair<std::string, bool>;
  static std::size_t bytesOf(const Entry& e) {
    return static_cast<std::size_t>(e.size.w) * static_cast<std::size_t>(e.size.h) * 4;
  }
  void drop(std::map<Key, Entry>::iterator it);
  // Decodes `path`, at `shrink` of its pixels where it can; `reduced` tells whether it did.
  Entry decode(const std::string& path, double shrink, bool* reduced);

  SDL_Renderer* renderer_;
  std::function<void(SDL_Texture*)> dropping_;
  std::size_t budget_;
  std::size_t bytes_ = 0;
  std::map<Key, Entry> entries_;
  double contentScale_ = 0;
};

}  // namespace kiln
