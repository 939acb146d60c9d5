// Draws the display tree: every object through its full transform and alpha, with
// SDL_RenderGeometry, and on SDL's software renderer each picture that it can as a copy (plain
// or turned); pictures loaded once per file and shared, texts rendered once and kept as
// textures. Consecutive triangles on one texture go to the renderer in one call. The walk builds
// the frame's draw list first; against the list of the frame before, it tells which pixels changed,
// so that a frame can repaint only those.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "kiln/backend/sdl/draw_list.h"
#include "kiln/backend/sdl/fonts.h"
#include "kiln/backend/sdl/mesh.h"
#include "kiln/backend/sdl/picture_cache.h"
#include "kiln/backend/sdl/scaled_pictures.h"
#include "kiln/display/group.h"
#include "kiln/display/image.h"
#include "kiln/display/shapes.h"
#include "kiln/display/text.h"

namespace kiln {

// Where the frame's triangles and copies go. By default the SDL renderer; a benchmark puts one
// in that only counts, to measure the scene walk and the mesh apart from any rasteriser.
class GeometrySink {
 public:
  virtual ~GeometrySink() = default;
  virtual void clear() = 0;
  // Limits what follows to `area` of the output and clears it there, until unclip().
  virtual void clearArea(const SDL_Rect&) { clear(); }
  // The same without clearing: what follows covers the whole area.
  virtual void clipTo(const SDL_Rect& area) { clearArea(area); }
  virtual void unclip() {}
  // Triangles sampling `texture` (null: plain colour); the mesh is reused after the call.
  virtual void submit(SDL_Texture* texture, const Mesh& mesh) = 0;
  // `source` of `texture` stretched over `place`, tinted and faded by `colour`.
  virtual void copy(SDL_Texture* texture, const SDL_Rect& source, const SDL_FRect& place,
                    SDL_Color colour) = 0;
  // The same flipped by `flip`, then turned `angle` degrees clockwise about the middle of
  // `place`.
  virtual void copyTurned(SDL_Texture* texture, const SDL_Rect& source, const SDL_FRect& place,
                          double angle, SDL_RendererFlip flip, SDL_Color colour) = 0;
  // `area` filled with `colour`, which is opaque: nothing of what lay there shows.
  virtual void fill(const SDL_FRect& area, SDL_Color colour) = 0;
  // Moves the pixels of `area` of the output drawn before by `by`, before anything else of
  // the frame is drawn; false when the output cannot (or does not keep its last frame).
  virtual bool shift(const SDL_Rect& /*area*/, SDL_Point /*by*/) { return false; }
};

class SceneRenderer {
 public:
  // Texts not drawn for this many frames are dropped once the cache holds kTextCacheSoftLimit.
  static constexpr std::uint64_t kTextIdleFrames = 120;
  static constexpr std::size_t kTextCacheSoftLimit = 256;
  // The copies at drawn size may hold this many outputs' pixels (at least ScaledPictures'
  // own budget).
  static constexpr long kScreensOfCopies = 3;

  SceneRenderer(SDL_Renderer* renderer, Fonts& fonts);
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Clears the output and draws the tree under `root`, with `toOutput` taking content
  // coordinates to output pixels. Does not present.
  void draw(const DisplayObject& root, const Matrix& toOutput);
  // Repaints only the pixels that differ from the frame drawn before (on an output that still
  // holds it), and answers the output rectangles it repainted: none when nothing changed, the
  // whole output when `everything` or when most of it changed. With `screen`, nothing is drawn
  // outside that rectangle of the output, and a whole frame leaves black bands beside it.
  std::vector<SDL_Rect> drawChanges(const DisplayObject& root, const Matrix& toOutput, int outputW,
                                    int outputH, bool everything, const SDL_Rect* screen = nullptr);

  // Decodes a picture file into its texture now, rather than in the first frame that shows it:
  // as a picture drawn whole (an image's is, a sheet's frames are decoded whole again where
  // the first was smaller than the file).
  void prepare(const std::string& path) { picture(path, PictureCache::Use::Whole); }
  // Drops the decoded picture of a file written again (and its copies at drawn size).
  void forget(const std::string& path) { pictures_.forget(path); }
  // Drops the texts drawn while a face they need was still to come (Fonts::render's
  // awaitsFace): the next frame that shows them draws them again.
  void forgetTextsAwaitingFaces();

  // Sends the frames to `sink` instead of the SDL renderer (null: back to it). Pictures and
  // texts are still made into textures of the SDL renderer.
  void setSink(GeometrySink* sink) { sink_ = sink ? sink : &sdlSink_; }

  // For SDL's software renderer: an upright picture drawn stretched at one size for a few
  // frames is drawn from a copy at that size (see ScaledPictures), and a repainted rectangle
  // takes in the whole of each upright picture still drawn stretched that it reaches into
  // (see growOverStretched).
  void setWholeStretchedPictures(bool on) { wholeStretched_ = on; }
  // For SDL's software renderer: pictures go as copies, plain or turned, where they can (see
  // copy_placement.h); textured triangles it would rasterise past its fixed-point range are
  // cut into pieces that fit (see raster_safe.h).
  void setSoftwareRasteriser(bool on) { softwareRaster_ = on; }
  // For an output that keeps its last frame and can move its pixels (the sink's shift()): a
  // frame in which a group of items moved by whole pixels, all alike, shifts what is drawn and
  // repaints only what that leaves wrong (see shiftedDamage in draw_list.h).
  void setShiftFrames(bool on) { shiftFrames_ = on; }

  std::size_t textureCount() const { return pictures_.count(); }
  std::size_t drawCalls() const { return drawCalls_; }  // in the last frame
  // The shift of the last frame drawn by drawChanges, {0, 0} for none.
  SDL_Point lastShift() const { return lastShift_; }
  const ScaledPictures& scaledPictures() const { return scaled_; }
  const PictureCache& pictures() const { return pictures_; }

 private:
  using TextureEntry = PictureCache::Entry;
  struct TextEntry {
    SDL_Texture* texture = nullptr;
    IntSize size;
    std::uint64_t lastUsed = 0;
    bool awaitsFace = false;
  };
  using TextKey = std::tuple<bool, int, std::string>;  // bold, pixel size, text
  // The same, looked up every frame without copying the text.
  using TextKeyView = std::tuple<bool, int, std::string_view>;

  // Walks the tree into list_, after keeping the last frame's list in previous_.
  void build(const DisplayObject& root, const Matrix& toOutput);
  // Sends the items of list_ that reach into `area` (null: all), clipped to it.
  void paint(const SDL_Rect* area);
  void drawNode(const DisplayObject& node, const Matrix& parent, double parentAlpha);
  void drawPicture(SDL_Texture* texture, const TextureArea& area, const Matrix& m,
                   const Bounds& box, double alpha);
  void drawSprite(const Sprite& sprite, const Matrix& m, double alpha);
  void drawRect(const Rect& rect, const Matrix& m, double alpha);
  void drawText(const Text& text, const Matrix& m, double alpha);
  // Ends the item of a picture just drawn, showing `area` of its texture: as a copy where the
  // renderer can, and from its copy at the drawn size if there is one.
  void endPicture(const TextureArea& area);
  // Whether triangles of plain colour are an opaque upright box, and which.
  static bool opaqueBox(const SDL_Vertex* v, std::size_t count, SDL_FRect* box);
  // Whether the first item of list_ drawn in `area` is an opaque copy covering all of it.
  bool coveredFirst(const SDL_Rect& area) const;
  // Sends a copy item of list_ to the sink.
  void paintCopy(const DrawItem& item, SDL_Color colour);
  // The output pixels a picture of `box` drawn by `m` covers, where it is upright and they are
  // whole; empty otherwise.
  static IntSize uprightSize(const Matrix& m, const Bounds& box);
  // Tells the picture cache the size an image of `path`, the item just ended, was drawn at
  // (see PictureCache::drawnAt).
  void pictureDrawn(const std::string& path);
  // A copy too large for a small screen's budget holds only the part of the picture on the
  // output (the whole texels that reach into it).
  void clipToOutput(ScaledKey* key, SDL_FRect* place) const;
  const TextureEntry& picture(const std::string& path,
                              PictureCache::Use use = PictureCache::Use::Frames) {
    return pictures_.get(path, frame_, use);
  }
  const TextEntry* text(const Text& text);
  void dropIdleTexts();
  // Drops the texts for which `drop(entry)` holds, and their textures.
  template <class Drop>
  void dropTexts(Drop drop);

  // Sends the pending triangles when the texture changes, and at the end of the frame.
  void use(SDL_Texture* texture);
  void flush();

  class SdlSink : public GeometrySink {
   public:
    explicit SdlSink(SDL_Renderer* renderer) : renderer_(renderer) {}
    void clear() override;
    void clearArea(const SDL_Rect& area) override;
    void clipTo(const SDL_Rect& area) override;
    void unclip() override;
    void submit(SDL_Texture* texture, const Mesh& mesh) override;
    void copy(SDL_Texture* texture, const SDL_Rect& source, const SDL_FRect& place,
              SDL_Color colour) override;
    void copyTurned(SDL_Texture* texture, const SDL_Rect& source, const SDL_FRect& place,
                    double angle, SDL_RendererFlip flip, SDL_Color colour) override;
    void fill(const SDL_FRect& area, SDL_Color colour) override;
    bool shift(const SDL_Rect& area, SDL_Point by) override;
    // Stretched copies are cut to a frame of this size from now on (on the software renderer,
    // see cutToFrame); 0 x 0 cuts none.
    void cutCopiesTo(int frameW, int frameH) { frameW_ = frameW, frameH_ = frameH; }

   private:
    SDL_Renderer* renderer_;
    int frameW_ = 0, frameH_ = 0;
  };

  SDL_Renderer* renderer_;
  Fonts& fonts_;
  SdlSink sdlSink_;
  GeometrySink* sink_ = &sdlSink_;
  std::map<TextKey, TextEntry, std::less<>> texts_;
  ScaledPictures scaled_;
  // Made after scaled_: a picture that goes has scaled_ drop its copies.
  PictureCache pictures_;
  DrawList list_, previous_;
  const DisplayObject* current_ = nullptr;  // the object drawNode is drawing
  bool wholeStretched_ = false;
  bool softwareRaster_ = false;
  bool shiftFrames_ = false;
  SDL_Point lastShift_{0, 0};
  Mesh mesh_;  // the triangles of one call to the sink
  SDL_Texture* meshTexture_ = nullptr;
  std::uint64_t frame_ = 0;
  std::size_t drawCalls_ = 0;
  double textScale_ = 1;           // output pixels per content unit, this frame
  int outputW_ = 0, outputH_ = 0;  // of the frame drawn by drawChanges
};

}  // namespace kiln
