// Draws the display tree with SDL_RenderGeometry: every object through its full transform and
// alpha, pictures loaded once per file and shared, texts rendered once and kept as textures.
// Consecutive triangles on one texture go to the renderer in one call.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include "kiln/backend/sdl/fonts.h"
#include "kiln/backend/sdl/mesh.h"
#include "kiln/display/group.h"
#include "kiln/display/image.h"
#include "kiln/display/shapes.h"
#include "kiln/display/text.h"

namespace kiln {

// Where the frame's triangles go. By default the SDL renderer; a benchmark puts one in that
// only counts, to measure the scene walk and the mesh apart from any rasteriser.
class GeometrySink {
 public:
  virtual ~GeometrySink() = default;
  virtual void clear() = 0;
  // Triangles sampling `texture` (null: plain colour); the mesh is reused after the call.
  virtual void submit(SDL_Texture* texture, const Mesh& mesh) = 0;
};

class SceneRenderer {
 public:
  // Texts not drawn for this many frames are dropped once the cache holds kTextCacheSoftLimit.
  static constexpr std::uint64_t kTextIdleFrames = 120;
  static constexpr std::size_t kTextCacheSoftLimit = 256;

  SceneRenderer(SDL_Renderer* renderer, Fonts& fonts);
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Clears the output and draws the tree under `root`, with `toOutput` taking content
  // coordinates to output pixels. Does not present.
  void draw(const DisplayObject& root, const Matrix& toOutput);

  // Decodes a picture file into its texture now, rather than in the first frame that shows it.
  void prepare(const std::string& path) { picture(path); }

  // Sends the frames to `sink` instead of the SDL renderer (null: back to it). Pictures and
  // texts are still made into textures of the SDL renderer.
  void setSink(GeometrySink* sink) { sink_ = sink ? sink : &sdlSink_; }

  std::size_t textureCount() const { return pictures_.size(); }
  std::size_t textCount() const { return texts_.size(); }
  std::size_t drawCalls() const { return drawCalls_; }  // in the last frame

 private:
  struct TextureEntry {
    SDL_Texture* texture = nullptr;  // null when the file could not be loaded
    IntSize size;
  };
  struct TextEntry {
    SDL_Texture* texture = nullptr;
    IntSize size;
    std::uint64_t lastUsed = 0;
  };
  using TextKey = std::tuple<bool, int, std::string>;  // bold, pixel size, text

  void drawNode(const DisplayObject& node, const Matrix& parent, double parentAlpha);
  void drawPicture(SDL_Texture* texture, const TextureArea& area, const Matrix& m,
                   const Bounds& box, double alpha);
  void drawSprite(const Sprite& sprite, const Matrix& m, double alpha);
  void drawRect(const Rect& rect, const Matrix& m, double alpha);
  void drawText(const Text& text, const Matrix& m, double alpha);
  const TextureEntry& picture(const std::string& path);
  const TextEntry* text(const Text& text);
  void dropIdleTexts();

  // Sends the pending triangles when the texture changes, and at the end of the frame.
  void use(SDL_Texture* texture);
  void flush();

  class SdlSink : public GeometrySink {
   public:
    explicit SdlSink(SDL_Renderer* renderer) : renderer_(renderer) {}
    void clear() override;
    void submit(SDL_Texture* texture, const Mesh& mesh) override;

   private:
    SDL_Renderer* renderer_;
  };

  SDL_Renderer* renderer_;
  Fonts& fonts_;
  SdlSink sdlSink_;
  GeometrySink* sink_ = &sdlSink_;
  std::map<std::string, TextureEntry> pictures_;
  std::map<TextKey, TextEntry> texts_;
  Mesh mesh_;
  SDL_Texture* meshTexture_ = nullptr;
  std::uint64_t frame_ = 0;
  std::size_t drawCalls_ = 0;
};

}  // namespace kiln
