// An engine on the SDL backend drawing offscreen, with a resource folder of its own, and
// helpers to make pictures and read pixels.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kiln/backend/sdl/sdl_backend.h"
#include "kiln/engine.h"

namespace kiln::testing {

struct Rgb {
  int r = 0, g = 0, b = 0;
  // Each channel is compared on its own and the limit itself passes: with a tolerance of 10, {128,
  // 128, 128} accepts 118 to 138 in red, green and blue alike.
  bool near(Rgb o, int tolerance = 8) const {
    return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance &&
           std::abs(b - o.b) <= tolerance;
  }
};

// Alpha is dropped. The surface must hold four bytes a pixel, and x and y must lie inside it.
inline Rgb pixelAt(SDL_Surface* s, int x, int y) {
  // The pitch counts bytes and may include padding, so the row is found on a byte pointer before
  // the cast to pixels.
  auto* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
  Uint32 p = reinterpret_cast<Uint32*>(row)[x];
  Uint8 r = 0, g = 0, b = 0;
  SDL_GetRGB(p, s->format, &r, &g, &b);
  return {r, g, b};
}

// A PNG of w by h in `folder`, painted by `paint(x, y)` as 0xRRGGBBAA.
template <class Paint>
std::string writePng(const std::filesystem::path& folder, const std::string& name, int w, int h,
                     Paint paint) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA8888);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Uint32 c = paint(x, y);
      auto* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
      reinterpret_cast<Uint32*>(row)[x] =
          SDL_MapRGBA(s->format, c >> 24, (c >> 16) & 255, (c >> 8) & 255, c & 255);
    }
  std::string path = (folder / name).string();
  IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
  return path;
}

// A JPEG of w by h in `folder` in one colour (0xRRGGBB), at the best quality.
inline std::string writeJpeg(const std::filesystem::path& folder, const std::string& name, int w,
                             int h, Uint32 rgb) {
  // SDL_FillRect takes a pixel already in the surface's format. In this one that is 0xRRGGBB
  // itself, so the colour needs no mapping.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
  SDL_FillRect(s, nullptr, rgb);
  std::string path = (folder / name).string();
  IMG_SaveJPG(s, path.c_str(), 100);
  SDL_FreeSurface(s);
  return path;
}

// A software renderer drawing into a surface of its own.
struct SoftwareOutput {
  // Members are initialised in the order they are declared, so the surface must stay declared
  // before the renderer made from it. If either fails the renderer is null, which is what callers
  // check.
  explicit SoftwareOutput(int w, int h)
      : surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)),
        renderer(surface ? SDL_CreateSoftwareRenderer(surface) : nullptr) {}
  // The renderer draws into the surface, so it goes first.
  ~SoftwareOutput() {
    if (renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
  }
  SoftwareOutput(const SoftwareOutput&) = delete;
  SoftwareOutput& operator=(const SoftwareOutput&) = delete;
  // The pixels are left unset: callers can count on the size, not on the contents.
  SDL_Texture* texture(int w, int h) {
    return SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
  }
  std::vector<Uint32> pixels() {
    // SDL may hold drawing commands back in a batch; without the flush the surface could lack the
    // latest ones.
    SDL_RenderFlush(renderer);
    auto* p = static_cast<Uint32*>(surface->pixels);
    // A copy, so it can be compared with a frame drawn later. Reading it in one run relies on rows
    // without padding, which 32-bit pixels give.
    return {p, p + surface->w * surface->h};
  }
  SDL_Surface* surface;
  SDL_Renderer* renderer;
};

class SdlEngine {
 public:
  // Content of w x h; on a device screen of deviceW x deviceH pixels where they are given;
  // offscreen unless `window`.
  SdlEngine(double w, double h, const std::string& renderer = "software", bool landscape = false,
            const std::string& clock = "", int deviceW = 0, int deviceH = 0, bool window = false)
      : folder_(std::filesystem::temp_directory_path() /
                ("kiln-sdl-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++))) {
    std::filesystem::create_directories(folder_);
    EngineConfig config;
    config.width = w;
    config.height = h;
    config.deviceWidth = deviceW;
    config.deviceHeight = deviceH;
    // A device size of 0 means the screen has the content's own size.
    const double pixelsW = deviceW > 0 ? deviceW : w, pixelsH = deviceH > 0 ? deviceH : h;
    config.device.resources = folder_.string();
    config.device.documents = (folder_ / "documents").string();
    config.device.state = (folder_ / "state").string();
    // Sideways, the screen's sides are handed over swapped: content of 800 x 480 with `landscape`
    // gives a width of 480 and a height of 800, while the config keeps 800 x 480.
    BackendChoice choice{.name = "sdl",
                         .offscreen = !window,
                         .renderer = renderer,
                         .width = static_cast<int>(landscape ? pixelsH : pixelsW),
                         .height = static_cast<int>(landscape ? pixelsW : pixelsH),
                         .landscape = landscape,
                         .clock = clock};
    auto backend = std::make_unique<SdlBackend>(choice);
    // Taken before the move, since the engine then owns the backend; the pointer is good only
    // while the engine lives.
    backend_ = backend.get();
    engine_ = std::make_unique<Engine>(std::move(backend), config);
    // A failed start doesn't throw: tests must check started() before they draw, and error() has
    // the reason.
    started_ = engine_->start(&error_);
  }
  ~SdlEngine() {
    // The engine is destroyed while its folder still exists. The removal reports through an error
    // code because an exception leaving a destructor would end the program.
    engine_.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  Engine& engine() { return *engine_; }
  SdlBackend& backend() { return *backend_; }
  bool started() const { return started_; }
  const std::string& error() const { return error_; }
  const std::filesystem::path& folder() const { return folder_; }
  // The message is dropped, so callers test the returned surface instead.
  SurfaceRef frame() {
    std::string error;
    return backend_->readFrame(*engine_, &error);
  }

 private:
  // Together with the process id, this number keeps folders apart, both between engines in one
  // test program and between programs running at once.
  static int& counter() {
    static int n = 0;
    return n;
  }
  std::filesystem::path folder_;
  SdlBackend* backend_ = nullptr;
  std::unique_ptr<Engine> engine_;
  bool started_ = false;
  std::string error_;
};

}  // namespace kiln::testing
