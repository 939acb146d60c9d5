// The renderer's decoded pictures: one texture per file, decoded on first use and kept for the
// frames after, within a budget of bytes. Past the budget the pictures drawn longest ago go,
// and only those not on the screen: a picture the frame draws, or the frame before drew, is
// never dropped. A dropped picture is decoded again when it is next drawn. Frames are drawn
// only when something changed, so a screen left alone for minutes is still "the frame before":
// the budget is kept both at the end of each frame and before each new picture is decoded
// (a screen being built), so that what a screen gone long ago held goes before the next one
// takes its place. Each texture counts 4 bytes a pixel (what SDL's software renderer keeps).
// A picture drawn whole (not cut into a sheet's frames) is decoded at the screen's pixels,
// smaller than its file where the file is a larger copy (see picture_decode.h); drawn upright
// at one size of its own for a few frames (a background stretched to cover a taller screen),
// it is decoded again at that size, so that it is drawn one to one and the renderer keeps no
// copy of it at its drawn size beside it (see ScaledPictures). Such a texture is kept apart
// from the file's whole decode, which a sheet's frames need.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "kiln/backend/sdl/scaled_pictures.h"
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

  // A picture drawn whole at one size of its own in this many frames in a row is decoded again
  // at that size, in the next frame, before the renderer would make a copy of it at that size
  // (a picture not drawn yet is decoded at the size it is first drawn at).
  static constexpr int kRefitFrames = 2;
  static_assert(kRefitFrames < ScaledPictures::kStableFrames);

  struct Entry {
    SDL_Texture* texture = nullptr;  // null when the file could not be decoded
    IntSize size;                    // in pixels
    std::uint64_t lastUsed = 0;      // the frame that last drew it
    IntSize file;                    // the file's pixels
    bool frames = false;             // a sheet's frames are cut from it: it keeps its size
    bool resizable = false;          // decoded here, at any size (not by SDL_image)
    // The size it was last drawn at whole, in how many frames in a row, the last of them.
    IntSize drawn;
    int drawnFrames = 0;
    std::uint64_t drawnIn = 0;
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
  // budget was made room for (trim). Drawn whole, it may be of another size than the file: at
  // `drawn` pixels where that is known (upright, at whole pixels) and it has not been drawn
  // yet, else at the screen's.
  const Entry& get(const std::string& path, std::uint64_t frame, Use use = Use::Frames,
                   IntSize drawn = {});
  // The picture of `path`, drawn whole in `frame`, went upright onto `size` output pixels.
  void drawnAt(const std::string& path, IntSize size, std::uint64_t frame);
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
  // A file, and whether its texture is of another size than the file (decoded to be drawn
  // whole).
  using Key = std::pair<std::string, bool>;
  static std::size_t bytesOf(const Entry& e) {
    return static_cast<std::size_t>(e.size.w) * static_cast<std::size_t>(e.size.h) * 4;
  }
  using Entries = std::map<Key, Entry>;
  void drop(Entries::iterator it);
  // Decodes `path`, at `size` or else at `shrink` of its pixels where it can; `reduced` tells
  // whether it is of another size than the file.
  Entry decode(const std::string& path, double shrink, bool* reduced, IntSize size = {});
  // The entry a picture drawn whole takes: the file's whole decode, or one of its own.
  Entries::iterator findWhole(const std::string& path);
  // Decodes the picture of `it` again at `drawn` pixels where it was never drawn, else at the
  // size it was drawn at in the frames before `frame`, where it has been for kRefitFrames.
  Entries::iterator refit(Entries::iterator it, std::uint64_t frame, IntSize drawn);

  SDL_Renderer* renderer_;
  std::function<void(SDL_Texture*)> dropping_;
  std::size_t budget_;
  std::size_t bytes_ = 0;
  Entries entries_;
  double contentScale_ = 0;
};

}  // namespace kiln
