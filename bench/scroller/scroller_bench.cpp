// A step of a running endless list: its cost, and what it allocates and rebuilds.
//
// Every heap allocation in the process goes through the replaced global operator new below and
// is counted while a step runs. A step must allocate nothing, which also means that it creates
// no display object; that it inserts none again is checked by comparing the content group's
// children, in order, before and after the steps. Lists of 30 and 3,000 items (each a row of
// three tiles followed by its spacer) show that the step costs what the shown rows cost, not
// what the list holds.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "kiln/backend/headless/headless_backend.h"
#include "kiln/display/shapes.h"
#include "kiln/engine.h"
#include "vexmap/lib/utility.h"
#include "vexmap/requires/run_state.h"
#include "vexmap/widget/cScroller.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

}  // namespace

void* operator new(std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

using vexmap::cScroller;

// A row as the soundboard builds it: three 100-unit tiles side by side in a group.
kiln::DisplayObjectRef tileRow() {
  auto row = std::make_shared<kiln::Group>();
  for (int i = 0; i < 3; ++i) {
    auto tile = std::make_shared<kiln::Rect>(100, 100);
    tile->setPosition(50 + 130 * i, 50);
    row->insert(tile);
  }
  return row;
}

struct RunningList {
  explicit RunningList(int items)
      : engine(std::make_unique<kiln::HeadlessBackend>(), kiln::EngineConfig{}) {
    std::string error;
    engine.start(&error);
    vexmap::utility::init();
    list = cScroller::create(0, 110, "grey", 40, 4);
    list->blankHeight = 30;
    for (int i = 0; i < items; ++i) list->insert_item(tileRow(), cScroller::c);
    engine.stage().root()->insert(list);
    list->moveUp(list->itemGroupHeight);
  }
  std::vector<const kiln::DisplayObject*> children() const {
    std::vector<const kiln::DisplayObject*> out;
    for (const auto& c : list->oContentGroup->children()) out.push_back(c.get());
    return out;
  }

  kiln::Engine engine;
  vexmap::RunState modules;  // after the engine: it goes first
  std::shared_ptr<cScroller> list;
};

// One automatic step (what each tick of the 40 ms timer does).
void BM_StepOfARunningList(benchmark::State& state) {
  RunningList running(static_cast<int>(state.range(0)));
  auto before = running.children();
  long steps = 0;
  allocations = 0;
  counting = true;
  for (auto _ : state) {
    running.list->stepUp(running.list->dy);
    ++steps;
  }
  counting = false;
  long reinserted = running.children() != before ? 1 : 0;
  state.counters["rows"] = static_cast<double>(running.list->rowCount());
  state.counters["rows_shown"] = static_cast<double>(running.list->onScreen().size());
  state.counters["allocs_per_step"] = static_cast<double>(allocations) / static_cast<double>(steps);
  state.counters["children_changed"] = static_cast<double>(reinserted);
  if (allocations != 0) state.SkipWithError("a step allocated on the heap");
  if (reinserted != 0) state.SkipWithError("a step changed the rows' group");
}
BENCHMARK(BM_StepOfARunningList)->Arg(30)->Arg(3000);

// A push of the finger: 57 units, in steps of at most maxMove, each way.
void BM_PushOfARunningList(benchmark::State& state) {
  RunningList running(static_cast<int>(state.range(0)));
  long pushes = 0;
  allocations = 0;
  counting = true;
  for (auto _ : state) {
    running.list->moveUp(57);
    running.list->moveDown(57);
    pushes += 2;
  }
  counting = false;
  state.counters["allocs_per_push"] =
      static_cast<double>(allocations) / static_cast<double>(pushes);
  if (allocations != 0) state.SkipWithError("a push allocated on the heap");
}
BENCHMARK(BM_PushOfARunningList)->Arg(30)->Arg(3000);

// A whole turn of the run loop in which the list's timer fires: the step plus the engine's
// timer bookkeeping, which puts the repeating timer back as the same node (no allocation).
void BM_TimerTurnOfARunningList(benchmark::State& state) {
  RunningList running(static_cast<int>(state.range(0)));
  auto& clock = static_cast<kiln::HeadlessBackend&>(running.engine.backend()).virtualClock();
  running.list->start();
  long turns = 0;
  allocations = 0;
  counting = true;
  for (auto _ : state) {
    clock.advanceTo(clock.nowMs() + running.list->speed);
    running.engine.timers().runDue();
    ++turns;
  }
  counting = false;
  state.counters["allocs_per_turn"] = static_cast<double>(allocations) / static_cast<double>(turns);
  if (allocations != 0) state.SkipWithError("a timer turn allocated on the heap");
}
BENCHMARK(BM_TimerTurnOfARunningList)->Arg(30)->Arg(3000);

}  // namespace

BENCHMARK_MAIN();
