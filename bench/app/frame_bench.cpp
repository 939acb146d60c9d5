// One frame of the app, drawn three ways: by kiln's draw path alone (the scene walk and the
// mesh it builds, handed to a sink that only counts), and by each SDL renderer offscreen.
// The first is what kiln costs; the difference to the others is the rasteriser's.
//
// Two moments: the main screen during a nag (the map, the dropped dashboard with its wheel
// turned by a tilt, the raised car, the banner), each frame toggling the car's lamps as their
// timers do, and the soundboard scrolling (its rows moved by one unit each frame). So every
// frame changes something: none is a frame with nothing to draw. Each renderer draws it twice:
// repainting only what changed (full 0, as the app does) and repainting the whole frame
// (full 1). Reports the whole process's CPU milliseconds per frame (median and p99), the
// vertices and draw calls of a frame, and the rasteriser's thread count as the environment
// sets it; iteration counts are left to --benchmark_min_time.
//
// The nag frame is drawn again on the software renderer on a 1440x3200 phone (the content
// scaled 3 times), beside the same frame at 480x800; the larger one reports its cost as a share
// of the smaller one's (vs_480x800), which the copies of pictures at their drawn size keep
// within 2.
//
// The two screens that move by themselves run as the app runs them, on the virtual clock (its
// 60 Hz frame slots, the soundboard's rows stepping on their timer, About's credits and its
// signs on the physics), drawn offscreen on the software renderer at 480x800 and on a
// 1080x1920 phone: each iteration is a second of the screen, reported as CPU seconds per
// second, the phone's also as a share of the 480x800 figure (vs_480x800, goal 2 or less).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "kiln/backend/sdl/fonts.h"
#include "kiln/backend/sdl/scene_renderer.h"
#include "kiln/backend/sdl/sdl_backend.h"
#include "kiln/engine.h"
#include "kiln/services/services.h"
#include "support/offscreen_frames.h"
#include "vexmap/app.h"
#include "vexmap/lib/cCards.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/obj/cDodge.h"
#include "vexmap/requires/modules.h"
#include "vexmap/requires/run_state.h"
#include "vexmap/scene/about.h"
#include "vexmap/scene/main.h"
#include "vexmap/scene/soundboard.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 480, kHeight = 800;

// Turns the loop until `done` holds or a few seconds have passed.
template <class F>
bool turnUntil(kiln::Engine& engine, F done) {
  double until = engine.now() + 5000;
  while (!done() && engine.now() < until) engine.loop().turn();
  return done();
}

// The moment to draw: brings the started app to it, and moves it on by one frame.
struct Moment {
  std::function<bool(kiln::Engine&, std::string*)> reach;
  std::function<void()> step;
};

Moment mainScreenDuringANag() {
  auto dodge = std::make_shared<std::shared_ptr<vexmap::cDodge>>();
  Moment m;
  m.reach = [dodge](kiln::Engine& engine, std::string* error) {
    vexmap::cCards::gotoScene("main");  // straight past the splash
    auto main = std::dynamic_pointer_cast<vexmap::cMainScene>(vexmap::cCards::getScene("main"));
    auto button = engine.stage().findById("nagButton");
    if (!main || !button) return (*error = "no main screen"), false;
    auto box = button->contentBounds();
    engine.tap((box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2);
    const auto& car = main->objects.nagger->objs.car;
    bool up = turnUntil(engine, [&] { return car->isVisible() && car->y() <= kHeight / 2.0 + 1; });
    bool lit = turnUntil(engine, [&] { return car->objs.l_ind->isVisible(); });
    if (!up || !lit) return (*error = "the car did not rise with its lamps lit"), false;
    engine.tilt(0.5, -0.85);
    *dodge = car;
    return true;
  };
  m.step = [dodge] {
    (*dodge)->onIndicatorTimer();
    (*dodge)->onHeadlightTimer();
  };
  return m;
}

Moment soundboardScrolling() {
  auto scroller = std::make_shared<std::shared_ptr<vexmap::cScroller>>();
  auto frame = std::make_shared<long>(0);
  Moment m;
  m.reach = [scroller](kiln::Engine& engine, std::string* error) {
    vexmap::cCards::gotoScene("soundboard");
    auto board =
        std::dynamic_pointer_cast<vexmap::cSoundboardScene>(vexmap::cCards::getScene("soundboard"));
    bool shown = turnUntil(engine, [&] { return board && board->scroller; });
    if (!shown) return (*error = "no soundboard"), false;
    *scroller = board->scroller;
    (*scroller)->stop();  // moved by the frames below, not by its timer
    return true;
  };
  // Up for 200 frames, then down again: the rows keep moving without reaching an end.
  m.step = [scroller, frame] {
    // A step, as the scroller's timer takes: stopped, its moveUp() would move nothing.
    if ((*frame)++ / 200 % 2 == 0) {
      (*scroller)->stepUp(1);
    } else {
      (*scroller)->stepDown(1);
    }
  };
  return m;
}

// A screen reached through the scene manager and left to run: its own timers and frames move
// it, not the step.
Moment screenLeftRunning(const std::string& scene) {
  Moment m;
  m.reach = [scene](kiln::Engine& engine, std::string* error) {
    vexmap::cCards::gotoScene(scene);
    bool shown = turnUntil(engine, [&] { return vexmap::cCards::getScene(scene) != nullptr; });
    if (!shown) return (*error = "no " + scene + " screen"), false;
    return true;
  };
  m.step = [] {};
  return m;
}

// Counts what a frame would send to the GPU.
class CountingSink : public kiln::GeometrySink {
 public:
  void clear() override { vertices = calls = 0; }
  void submit(SDL_Texture*, const kiln::Mesh& mesh) override {
    vertices += mesh.vertices.size();
    ++calls;
  }
  void copy(SDL_Texture*, const SDL_Rect&, const SDL_FRect&, SDL_Color) override {
    vertices += 4;
    ++calls;
  }
  void copyTurned(SDL_Texture*, const SDL_Rect&, const SDL_FRect&, double, SDL_RendererFlip,
                  SDL_Color) override {
    vertices += 4;
    ++calls;
  }
  void fill(const SDL_FRect&, SDL_Color) override {
    vertices += 4;
    ++calls;
  }
  std::size_t vertices = 0, calls = 0;
};

// Starts the app afresh in this process on `backend`, at the moment; false with the error.
bool startAt(kiln::Engine& engine, const Moment& moment, std::string* error) {
  if (!engine.start(error)) return false;
  return vexmap::startApp(engine, vexmap::Options{}, error) && moment.reach(engine, error);
}

// The device screen, in pixels.
struct Screen {
  int w = kWidth, h = kHeight;
};

kiln::EngineConfig configIn(const fs::path& folder, Screen screen) {
  kiln::EngineConfig config;
  config.width = kWidth;
  config.height = kHeight;
  config.deviceWidth = screen.w;
  config.deviceHeight = screen.h;
  config.device.appName = "vexmap";
  config.device.resources = VEXMAP_ASSETS_DIR;
  config.device.documents = (folder / "documents").string();
  config.device.state = (folder / "state").string();
  return config;
}

// Draws with kiln's scene renderer into the counting sink; the textures it makes once live in
// a software renderer that draws nothing.
void countedFrames(benchmark::State& state, kiln::Engine& engine, const Moment& moment) {
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* textures = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
  if (!textures) {
    state.SkipWithError(SDL_GetError());
    if (target) SDL_FreeSurface(target);
    return;
  }
  {
    kiln::Fonts fonts;
    kiln::SceneRenderer scene(textures, fonts);
    CountingSink sink;
    scene.setSink(&sink);
    const kiln::Group& root = engine.stage().layers();
    scene.draw(root, kiln::Matrix{});  // makes the textures the frame needs
    std::vector<double> samples;
    for (auto _ : state) {
      double start = bench::cpuMs();
      moment.step();
      scene.draw(root, kiln::Matrix{});
      samples.push_back(bench::cpuMs() - start);
    }
    bench::reportCpu(state, samples);
    state.counters["vertices"] = static_cast<double>(sink.vertices);
    state.counters["draw_calls"] = static_cast<double>(sink.calls);
    state.counters["threads"] = 1;
    state.SetLabel("counting sink");
  }
  SDL_DestroyRenderer(textures);
  SDL_FreeSurface(target);
}

// Renderer 0: kiln's draw path only; 1: GL; 2: software; 3: auto. Full 1: the whole frame is
// repainted each time.
void frames(benchmark::State& state, const Moment& moment, std::int64_t renderer, bool full,
            Screen screen = {}) {
  const char* renderers[] = {"software", "gl", "software", "auto"};
  bool counted = renderer == 0;
  fs::path folder = fs::temp_directory_path() / ("vexmap-bench-" + std::to_string(::getpid()));
  kiln::BackendChoice choice{
      .offscreen = true, .renderer = renderers[renderer], .width = screen.w, .height = screen.h};
  auto backend = std::make_unique<kiln::SdlBackend>(choice);
  kiln::SdlBackend& sdl = *backend;
  sdl.setFullRedraw(full);
  kiln::Engine engine(std::move(backend), configIn(folder, screen));
  kiln::Services services(engine);  // the run's, gone before the engine
  vexmap::RunState modules;         // the app's modules afresh, gone first
  std::string error;
  if (!startAt(engine, moment, &error)) {
    state.SkipWithError(error.c_str());
  } else if (counted) {
    countedFrames(state, engine, moment);
  } else {
    bench::measureFrames(state, sdl, engine, moment.step);
  }
  fs::remove_all(folder);
}

void BM_MainScreenDuringANag(benchmark::State& state) {
  frames(state, mainScreenDuringANag(), state.range(0), state.range(1) == 1);
}
void BM_SoundboardScrolling(benchmark::State& state) {
  frames(state, soundboardScrolling(), state.range(0), state.range(1) == 1);
}

// Size 0: 480x800; 1: 1440x3200, after the 480x800 run of the same kind of frame, whose median
// it is compared with.
void BM_MainScreenDuringANagOnAPhone(benchmark::State& state) {
  static double at480x800[2] = {0, 0};
  const bool large = state.range(0) == 1;
  const auto full = static_cast<std::size_t>(state.range(1));
  frames(state, mainScreenDuringANag(), 2, full == 1, large ? Screen{1440, 3200} : Screen{});
  if (state.error_occurred()) return;
  double median = state.counters["cpu_ms_median"].value;
  if (!large) {
    at480x800[full] = median;
  } else if (at480x800[full] > 0) {
    state.counters["vs_480x800"] = median / at480x800[full];
  }
}

// Screen 0: the soundboard, 1: About; size 0: 480x800, 1: 1080x1920, after the 480x800 run of
// the same screen, whose median it is compared with.
void BM_MovingScreens(benchmark::State& state) {
  static double at480x800[2] = {0, 0};
  const auto screen = static_cast<std::size_t>(state.range(0));
  const bool large = state.range(1) == 1;
  fs::path folder = fs::temp_directory_path() / ("vexmap-bench-" + std::to_string(::getpid()));
  kiln::BackendChoice choice{.offscreen = true,
                             .renderer = "software",
                             .width = large ? 1080 : kWidth,
                             .height = large ? 1920 : kHeight,
                             .clock = "virtual"};
  auto backend = std::make_unique<kiln::SdlBackend>(choice);
  kiln::Engine engine(std::move(backend), configIn(folder, {choice.width, choice.height}));
  kiln::Services services(engine);
  vexmap::RunState modules;
  std::string error;
  if (!startAt(engine, screenLeftRunning(screen == 0 ? "soundboard" : "about"), &error)) {
    state.SkipWithError(error.c_str());
    fs::remove_all(folder);
    return;
  }
  // Past the scene's entry, its pictures decoded and their copies at drawn size made.
  engine.loop().runFor(3000);
  std::vector<double> samples;
  for (auto _ : state) {
    double start = bench::cpuMs();
    engine.loop().runFor(1000);
    samples.push_back((bench::cpuMs() - start) / 1000);
  }
  bench::reportCpu(state, samples);
  double median = state.counters["cpu_ms_median"].value;
  state.counters["cpu_s_per_s"] = median;
  state.counters.erase("cpu_ms_median");
  state.counters.erase("cpu_ms_p99");
  if (!large) {
    at480x800[screen] = median;
  } else if (at480x800[screen] > 0) {
    state.counters["vs_480x800"] = median / at480x800[screen];
  }
  state.SetLabel(std::string(screen == 0 ? "soundboard" : "About") +
                 (large ? " at 1080x1920" : " at 480x800"));
  fs::remove_all(folder);
}

// The counting sink always walks the whole tree.
void rendererCases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"renderer", "full"});
  b->Args({0, 1});
  for (int full : {0, 1})
    for (int renderer : {1, 2, 3}) b->Args({renderer, full});
}

BENCHMARK(BM_MainScreenDuringANag)
    ->Apply(rendererCases)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
// The software renderer (2) at each size, what changed and whole frames.
BENCHMARK(BM_MainScreenDuringANagOnAPhone)
    ->ArgNames({"size", "full"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_MovingScreens)
    ->ArgNames({"screen", "size"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_SoundboardScrolling)
    ->Apply(rendererCases)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
