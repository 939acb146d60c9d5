// Speed of the engine core: timers, deferrals, and one frame of a large display tree.
#include <benchmark/benchmark.h>

#include "kiln/backend/headless/headless_backend.h"
#include "kiln/display/group.h"
#include "kiln/display/shapes.h"
#include "kiln/engine.h"

namespace {

using namespace kiln;

// Timers with spread due times, scheduled and then fired by moving virtual time past them.
void BM_TimersScheduledAndFired(benchmark::State& state) {
  VirtualClock clock;
  Scheduler timers(clock, [](std::exception_ptr) {});
  const int n = static_cast<int>(state.range(0));
  long fired = 0;
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) timers.after(i % 97, [&fired] { ++fired; });
    clock.advanceTo(clock.nowMs() + 100);
    timers.runDue();
  }
  benchmark::DoNotOptimize(fired);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TimersScheduledAndFired)->Arg(1000);

// Zero-delay deferrals, each posted from the one before, as event delivery does.
void BM_Deferrals(benchmark::State& state) {
  VirtualClock clock;
  Scheduler timers(clock, [](std::exception_ptr) {});
  for (auto _ : state) {
    timers.defer([] {});
    timers.runDue();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Deferrals);

// One frame (turn with frame systems) of 1,000 display objects, 100 of them tweening.
void BM_FrameOfThousandObjects(benchmark::State& state) {
  Engine engine(std::make_unique<HeadlessBackend>(), {});
  std::string error;
  engine.start(&error);
  auto root = engine.stage().root();
  std::vector<std::shared_ptr<Rect>> rects;
  for (int g = 0; g < 10; ++g) {
    auto group = std::make_shared<Group>();
    group->setRotation(g * 3.0);
    root->insert(group);
    for (int i = 0; i < 99; ++i) {
      auto r = std::make_shared<Rect>(20, 20);
      r->setPosition(i * 4.0, g * 70.0);
      group->insert(r);
      rects.push_back(r);
    }
  }
  auto restart = [&](std::size_t i) {
    TweenParams p;
    p.to.x = rects[i]->x() + 100;
    p.to.rotation = 360;
    p.time = 1e9;  // runs for the whole benchmark
    engine.transitions().to(rects[i], p);
  };
  for (std::size_t i = 0; i < 100; ++i) restart(i * 9);
  // Besides the frame, walk the tree composing every object's world transform, as a draw pass
  // does before it hands triangles to the GPU.
  std::function<void(const DisplayObjectRef&, const Matrix&)> walk =
      [&](const DisplayObjectRef& node, const Matrix& parent) {
        Matrix world = parent * node->localMatrix();
        benchmark::DoNotOptimize(world);
        if (node->type() == ObjectType::Group)
          for (const auto& c : static_cast<const Group&>(*node).children()) walk(c, world);
      };
  for (auto _ : state) {
    engine.loop().runFor(RunLoop::kFrameMs);
    walk(root, Matrix{});
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["objects"] = static_cast<double>(rects.size() + 10);
}
BENCHMARK(BM_FrameOfThousandObjects)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
