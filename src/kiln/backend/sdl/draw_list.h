// A frame as a list of drawn objects, each with its triangles and the output pixels they can
// touch, and what differs between two such frames: the damage that a frame drawing only what
// changed must repaint.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <vector>

#include "kiln/backend/sdl/copy_placement.h"
#include "kiln/backend/sdl/mesh.h"

namespace kiln {

class DisplayObject;

// One object's triangles in a frame: a range of the list's mesh, all on one texture.
struct DrawItem {
  const DisplayObject* object = nullptr;
  SDL_Texture* texture = nullptr;  // null: plain colour
  std::size_t firstVertex = 0, vertexCount = 0;
  std::size_t firstIndex = 0, indexCount = 0;
  SDL_Rect bounds{};  // output pixels it may touch (empty: none)
  // An upright picture drawn at another size than its pixels: see growOverStretched().
  bool stretched = false;
  // A picture drawn as a copy, plain or turned, of `source` of its texture over `place`
  // (before turning) rather than as its triangles: see copy_placement.h.
  DrawWay way = DrawWay::Triangles;
  SDL_Rect source{};
  SDL_FRect place{};
  double angle = 0;
  SDL_RendererFlip flip = SDL_FLIP_NONE;
  // A copy of the picture at the drawn size, drawn whole at `place` instead (null: none).
  SDL_Texture* scaled = nullptr;
};

class DrawList {
 public:
  void clear();
  // Starts the item of `object` on `texture`; the triangles that follow in mesh() are its own.
  // `source` is the size in texture pixels of the picture it shows, if it shows one.
  void begin(const DisplayObject* object, SDL_Texture* texture, SDL_Point source = {0, 0});
  // Ends it; an object that added no triangles leaves no item.
  void end();
  // The item just ended, a picture showing `source` of its texture, is drawn as a copy placed
  // so; it stays triangles for DrawWay::Triangles.
  void drawAsCopy(const CopyPlacement& placement, const SDL_Rect& source);
  // The item just ended is drawn from `copy`, its picture at the drawn size, at `place`: it is
  // no longer stretched.
  void drawScaled(SDL_Texture* copy, const SDL_FRect& place);

  Mesh& mesh() { return mesh_; }
  const Mesh& mesh() const { return mesh_; }
  const std::vector<DrawItem>& items() const { return items_; }
  // Whether two items draw the same pixels: same texture, same copy of it, same triangles.
  bool sameDrawing(const DrawItem& mine, const DrawList& other, const DrawItem& theirs) const;

 private:
  Mesh mesh_;
  std::vector<DrawItem> items_;
  bool open_ = false;
  bool lastKept_ = false;  // the last item ended has triangles
  SDL_Point source_{0, 0};
};

// The output rectangles whose pixels differ between a frame drawn from `before` and one drawn
// from `after`: an object that appeared, went, changed its triangles or texture, or changed
// places in the drawing order, damages where it was and where it is.
std::vector<SDL_Rect> damageBetween(const DrawList& before, const DrawList& after);

// A frame in which a group of items all moved alike by whole pixels, drawn from the frame
// before: the output's pixels of `area` move by `by`, then `repaint` is drawn afresh. Where
// the group passes over anything that stays (a picture behind a list), the pixels moved are
// wrong and that is repainted too; a plain upright fill looks alike anywhere inside it, so
// the group may pass over it. No shift (an empty area) where it would save little.
struct FrameShift {
  SDL_Point by{0, 0};
  SDL_Rect area{};  // in the frame before
  std::vector<SDL_Rect> repaint;
  bool any() const { return area.w > 0 && area.h > 0; }
};
// Only pixels of `clip` move, and only within it.
FrameShift shiftedDamage(const DrawList& before, const DrawList& after, const SDL_Rect& clip);

// Few rectangles covering `rects` inside the output: overlapping ones are joined, and past
// `kMostRects` the two nearest (whose join covers the fewest pixels besides theirs), again
// and again until there are no more than that.
std::vector<SDL_Rect> coverDamage(std::vector<SDL_Rect> rects, int outputW, int outputH);
constexpr std::size_t kMostRects = 8;

// Whether repainting `rects` of the output piecemeal costs less than repainting it whole. Each
// pixel of a rectangle is painted once either way; what piecemeal adds is a little for each
// rectangle (kRectCost pixels' worth: its clip, the walk of the list) and, for each turned copy,
// the turning: SDL turns the whole picture into a picture of its own at every call, however
// little of it the clip shows, which costs about twice its bounds' pixels (made, then laid).
// A whole frame turns each once; piecemeal, once for each rectangle it reaches into.
bool repaintsCheaperThanWhole(const std::vector<SDL_Rect>& rects,
                              const std::vector<DrawItem>& items, int outputW, int outputH);
constexpr long kRectCost = 2000;

// SDL's software renderer draws an upright picture shown at another size with a stretching
// blit, and a clipped stretching blit rounds its source to whole pixels, so it samples other
// pixels than the same picture drawn whole. Grows each rectangle until no stretched item of
// `items` reaches into it without lying wholly inside it; then joins them again.
std::vector<SDL_Rect> growOverStretched(std::vector<SDL_Rect> rects,
                                        const std::vector<DrawItem>& items, int outputW,
                                        int outputH);

}  // namespace kiln
