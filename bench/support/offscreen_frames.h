// Measuring frames drawn offscreen by the SDL backend: the whole process's CPU time per frame
// (the GL rasteriser works on its own threads, so the benchmark thread's time alone would miss
// most of it), reported as the median and the 99th percentile.
#pragma once

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "kiln/backend/sdl/sdl_backend.h"
#include "kiln/engine.h"

namespace bench {

inline double cpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The median and the 99th percentile of the frames' CPU milliseconds.
inline void reportCpu(benchmark::State& state, std::vector<double>& samples) {
  if (samples.empty()) return;
  std::sort(samples.begin(), samples.end());
  auto at = [&](double q) {
    return samples[std::min(samples.size() - 1, static_cast<std::size_t>(q * samples.size()))];
  };
  state.counters["cpu_ms_median"] = at(0.5);
  state.counters["cpu_ms_p99"] = at(0.99);
}

// Draws a frame of the engine's scene once per iteration; `step` moves the app on by a frame
// first, and what it changed is drawn (all of it, where the backend repaints whole frames).
inline void measureFrames(
    benchmark::State& state, kiln::SdlBackend& sdl, kiln::Engine& engine,
    const std::function<void()>& step = [] {}) {
  sdl.draw(engine);  // loads what the first frame needs
  std::vector<double> samples;
  for (auto _ : state) {
    double start = cpuMs();
    step();
    kiln::markDisplayChanged();
    sdl.draw(engine);  // offscreen, it waits for the rasteriser: the frame's work counts here
    samples.push_back(cpuMs() - start);
  }
  reportCpu(state, samples);
  state.counters["draw_calls"] = static_cast<double>(sdl.sceneRenderer()->drawCalls());
  // Reported, not fixed: llvmpipe starts one rasteriser thread per core unless told otherwise.
  const char* lp = std::getenv("LP_NUM_THREADS");
  state.counters["threads"] =
      lp ? std::atof(lp) : static_cast<double>(std::thread::hardware_concurrency());
  state.SetLabel(sdl.rendererName() + " on " + sdl.videoDriver() +
                 (sdl.fullRedraw() ? ", whole frames" : ", what changed"));
}

}  // namespace bench
