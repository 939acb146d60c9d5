// One frame of the About screen's logic on the headless backend: the road signs (ten bodies
// falling, each checking itself, replaced as they leave) and a step of a credits-like list.
//
// Each iteration moves the virtual clock on by one 60 Hz frame and runs one turn of the loop:
// the timers that came due (a sign removed, a new one made), the signs' frame checks, the
// physics step. Then the list takes one step, as its 40 ms timer would (here every frame,
// which costs more). Nothing is drawn: the headless backend has no picture. The cost of making
// and removing signs is in the figure, spread over the frames in which it happens.
#include <benchmark/benchmark.h>

#include "kiln/backend/headless/headless_backend.h"
#include "kiln/display/shapes.h"
#include "kiln/engine.h"
#include "vexmap/lib/utility.h"
#include "vexmap/obj/cRoadSigns.h"
#include "vexmap/requires/run_state.h"
#include "vexmap/widget/cScroller.h"

namespace {

using vexmap::cScroller;

kiln::EngineConfig aboutConfig() {
  kiln::EngineConfig config;
  config.device.appName = "vexmap";
  config.device.resources = VEXMAP_ASSETS_DIR;
  return config;
}

// A list shaped like the credits: headings, text rows, pictures and gaps, about 60 rows.
std::shared_ptr<cScroller> creditsLikeList() {
  auto list = cScroller::create(0, 110, "grey", 40, 4);
  list->blankHeight = 0;
  auto row = [&](double w, double h, int placement) {
    list->insert_item(std::make_shared<kiln::Rect>(w, h), placement);
  };
  for (int section = 0; section < 8; ++section) {
    int side = section % 2 == 0 ? cScroller::l : cScroller::r;
    row(300, 60, side);  // a heading
    for (int i = 0; i < 5; ++i) row(360, 40, side);
    row(240, 200, cScroller::c);  // a picture
    list->insert_blank(section % 3 == 0 ? 200 : 30);
  }
  list->insert_blank(400);
  return list;
}

struct AboutScreen {
  AboutScreen() : engine(std::make_unique<kiln::HeadlessBackend>(), aboutConfig()) {
    std::string error;
    if (!engine.start(&error)) throw std::runtime_error(error);
    vexmap::utility::load();
    engine.orient("portrait");
    engine.physics().start();
    clock = &static_cast<kiln::HeadlessBackend&>(engine.backend()).virtualClock();
    signs = vexmap::cRoadSigns::create();
    list = creditsLikeList();
    engine.stage().root()->insert(signs);
    engine.stage().root()->insert(list);
    // Until all ten signs are there.
    while (signs->numChildren() < 10) frame();
  }
  void frame() {
    clock->advanceTo(clock->nowMs() + kiln::RunLoop::kFrameMs);
    engine.loop().turn();
  }

  kiln::Engine engine;
  vexmap::RunState modules;  // after the engine: it goes first
  kiln::VirtualClock* clock = nullptr;
  std::shared_ptr<vexmap::cRoadSigns> signs;
  std::shared_ptr<cScroller> list;
};

void BM_AboutLogicFrame(benchmark::State& state) {
  AboutScreen about;
  int madeBefore = about.signs->made;
  long frames = 0;
  double bodies = 0;
  for (auto _ : state) {
    about.frame();
    about.list->stepUp(about.list->dy);
    bodies += static_cast<double>(about.engine.physics().bodyCount());
    ++frames;
  }
  state.counters["bodies"] = bodies / static_cast<double>(frames);
  state.counters["signs_made_per_s"] =
      (about.signs->made - madeBefore) * 60.0 / static_cast<double>(frames);
  if (about.signs->numChildren() > 10) state.SkipWithError("more than ten signs");
}
BENCHMARK(BM_AboutLogicFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
