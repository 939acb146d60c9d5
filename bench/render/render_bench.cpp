// One frame of a busy screen on the SDL backend, offscreen on the GL renderer (llvmpipe's thread
// count is reported, as the environment has it): 200 sprites (40 rotated, 40 half transparent) and
// 20 texts. Reports the whole process's CPU milliseconds per frame (median and p99): the GL
// rasteriser works on its own threads, so the benchmark thread's time alone would miss most of it.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "kiln/backend/sdl/sdl_backend.h"
#include "kiln/display/image.h"
#include "kiln/display/text.h"
#include "kiln/engine.h"
#include "support/offscreen_frames.h"

namespace {

namespace fs = std::filesystem;

// A 256x256 sheet of 16 frames of 64x64, each its own colour with a lighter border.
std::string makeSheet(const fs::path& folder) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 256, 256, 32, SDL_PIXELFORMAT_RGBA8888);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      int frame = (y / 64) * 4 + x / 64;
      bool edge = x % 64 < 4 || y % 64 < 4 || x % 64 > 59 || y % 64 > 59;
      auto* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
      reinterpret_cast<Uint32*>(row)[x] =
          SDL_MapRGBA(s->format, static_cast<Uint8>(frame * 15),
                      static_cast<Uint8>(255 - frame * 12), edge ? 255 : 90, 255);
    }
  fs::path file = folder / "sheet.png";
  IMG_SavePNG(s, file.c_str());
  SDL_FreeSurface(s);
  return file.string();
}

void buildScene(kiln::Engine& engine, int w, int h, int spriteSize) {
  std::mt19937 random(7);
  auto within = [&](int n) { return static_cast<double>(random() % static_cast<unsigned>(n)); };
  std::string error;
  auto sheet = kiln::SpriteSheet::fromGrid(kiln::loadPicture("sheet.png"), 64, 64, 0, &error);
  auto root = engine.stage().root();
  for (int i = 0; i < 200; ++i) {
    auto sprite = std::make_shared<kiln::Sprite>(sheet, 1 + i % 16);
    sprite->setPosition(within(w), within(h));
    sprite->setScale(spriteSize / 64.0, spriteSize / 64.0);
    if (i < 40) sprite->setRotation(1 + within(359));
    if (i >= 40 && i < 80) sprite->setAlpha(0.5);
    root->insert(sprite);
  }
  for (int i = 0; i < 20; ++i) {
    auto text = std::make_shared<kiln::Text>("Turn left, no, your other left " + std::to_string(i),
                                             kiln::TextStyle{"", 18, i % 2 == 0});
    text->setPosition(within(w), within(h));
    root->insert(text);
  }
}

void BM_Frame(benchmark::State& state) {
  int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  fs::path folder = fs::temp_directory_path() / ("kiln-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  kiln::EngineConfig config;
  config.width = w;
  config.height = h;
  config.device.resources = folder.string();
  kiln::BackendChoice choice{.offscreen = true, .renderer = "gl", .width = w, .height = h};
  auto backend = std::make_unique<kiln::SdlBackend>(choice);
  kiln::SdlBackend& sdl = *backend;
  kiln::Engine engine(std::move(backend), config);
  std::string error;
  if (!engine.start(&error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  SDL_Init(SDL_INIT_VIDEO);  // for the sheet's surface (already started by the backend)
  makeSheet(folder);
  buildScene(engine, w, h, static_cast<int>(state.range(2)));
  // Nothing moves between the frames: each is repainted whole, as if all of it had changed.
  sdl.setFullRedraw(true);
  bench::measureFrames(state, sdl, engine);
  fs::remove_all(folder);
}

// Screen width, height, and the sprites' size on screen (the road signs are 85 units).
BENCHMARK(BM_Frame)
    ->Args({480, 800, 32})
    ->Args({480, 800, 64})
    ->Args({1080, 1920, 64})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
