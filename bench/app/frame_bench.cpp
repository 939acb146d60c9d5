// One frame of the main screen during a nag, drawn by kiln's scene renderer offscreen: the map,
// the dropped dashboard with its wheel turned by a tilt, the raised car with its lamps lit and
// the banner. Reports the whole process's CPU milliseconds per frame (median and p99): the GL
// rasteriser works on its own threads. LP_NUM_THREADS is left as the environment has it.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "kiln/backend/sdl/sdl_backend.h"
#include "kiln/engine.h"
#include "support/offscreen_frames.h"
#include "vexmap/app.h"
#include "vexmap/lib/cCards.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/cSettings.h"
#include "vexmap/lib/utility.h"
#include "vexmap/requires/AppGlobals.h"
#include "vexmap/requires/modules.h"
#include "vexmap/scene/main.h"

namespace {

namespace fs = std::filesystem;

// Turns the loop until `done` holds or a few seconds of real time have passed.
template <class F>
bool turnUntil(kiln::Engine& engine, F done) {
  double until = engine.now() + 5000;
  while (!done() && engine.now() < until) engine.loop().turn();
  return done();
}

void BM_MainScreenDuringANag(benchmark::State& state) {
  int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const char* renderers[] = {"gl", "software", "auto"};
  const char* renderer = renderers[state.range(2)];
  fs::path folder = fs::temp_directory_path() / ("vexmap-bench-" + std::to_string(::getpid()));
  kiln::EngineConfig config;
  config.width = w;
  config.height = h;
  config.device.appName = "vexmap";
  config.device.resources = VEXMAP_ASSETS_DIR;
  config.device.documents = (folder / "documents").string();
  config.device.state = (folder / "state").string();
  kiln::BackendChoice choice{.offscreen = true, .renderer = renderer, .width = w, .height = h};
  auto backend = std::make_unique<kiln::SdlBackend>(choice);
  kiln::SdlBackend& sdl = *backend;
  kiln::Engine engine(std::move(backend), config);
  std::string error;
  if (!engine.start(&error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  // Each case starts the app afresh in this process.
  vexmap::cCards::reset();
  vexmap::resetModules();
  vexmap::AppGlobals::reset();
  vexmap::cSettings::reset();
  vexmap::utility::reset();
  if (!vexmap::startApp(engine, vexmap::Options{}, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  vexmap::cCards::gotoScene("main");  // straight past the splash
  auto main = std::dynamic_pointer_cast<vexmap::cMainScene>(vexmap::cCards::getScene("main"));
  auto button = engine.stage().findById("nagButton");
  auto box = button->contentBounds();
  engine.tap((box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2);
  const auto& car = main->objects.nagger->objs.car;
  bool up = turnUntil(engine, [&] { return car->isVisible() && car->y() <= h / 2.0 + 1; });
  bool lit = turnUntil(engine, [&] { return car->objs.l_ind->isVisible(); });
  if (!up || !lit) {
    state.SkipWithError("the car did not rise with its lamps lit");
    return;
  }
  engine.tilt(0.5, -0.85);
  bench::measureFrames(state, sdl, engine);
  fs::remove_all(folder);
}

// Screen width, height, and the renderer (0: GL, 1: software, 2: auto).
BENCHMARK(BM_MainScreenDuringANag)
    ->Args({480, 800, 0})
    ->Args({480, 800, 1})
    ->Args({480, 800, 2})
    ->Args({1080, 1920, 0})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
