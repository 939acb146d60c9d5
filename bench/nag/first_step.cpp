// The nag's first step on the real clock: from a tap on NAG ME to the direction's `sound.play`,
// designed at 600 ms (the button's 300 ms, the dashboard's 100 ms drop, the car's 200 ms rise),
// over several taps, printed as the median and the worst beside the goal.
//
//   first_step [--taps N] [--rest MS] [--offscreen] [--renderer auto|gl|software]
//
// The app runs in this process on the SDL backend, in a window (under Xvfb where there is no
// desktop) or offscreen, with whatever sound SDL finds (SDL_AUDIODRIVER picks the driver). It
// starts on the device path, its splash skipped by a touch, and each tap comes after the main
// screen has been left alone for the rest time (2.5 s by default: long enough for the sound
// device to rest, as it does between a person's nags). A tap that the advert break takes (every
// third nag) is not counted: the back key leaves the break, and the next tap follows.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kiln/backend/sdl/gl_probe.h"
#include "kiln/backend/sdl/sdl_backend.h"
#include "kiln/engine.h"
#include "kiln/services/services.h"
#include "vexmap/app.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/requires/modules.h"
#include "vexmap/requires/run_state.h"

namespace {

namespace fs = std::filesystem;

constexpr double kDesignedMs = 600;
constexpr double kGoalMs = 610;

struct Options {
  int taps = 9;
  double restMs = 2500;
  bool offscreen = false;
  std::string renderer = "software";
};

bool parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool hasValue = i + 1 < argc;
    if (a == "--taps" && hasValue) {
      o->taps = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--rest" && hasValue) {
      o->restMs = std::max(0.0, std::atof(argv[++i]));
    } else if (a == "--offscreen") {
      o->offscreen = true;
    } else if (a == "--renderer" && hasValue) {
      o->renderer = argv[++i];
    } else {
      return false;
    }
  }
  return true;
}

// What the trace tells of the nags: the time of each `sound.play` and how many clips ended.
struct Heard {
  std::vector<double> plays;
  int ends = 0;
  std::string scene;
};

// Runs the loop in slices until `done` holds or `ms` have passed; whether it held.
template <class F>
bool runUntil(kiln::Engine& engine, double ms, F done) {
  double until = engine.now() + ms;
  while (!done() && engine.now() < until && !engine.loop().quitting())
    engine.loop().runFor(std::min(20.0, until - engine.now()));
  return done();
}

std::optional<kiln::Point> nagButton(kiln::Engine& engine) {
  auto button = engine.stage().findById("nagButton");
  if (!button) return std::nullopt;
  return button->contentBounds().centre();
}

// One tap's delay to the direction's play; nothing when the advert break took the tap.
std::optional<double> oneTap(kiln::Engine& engine, Heard& heard, kiln::Point at) {
  std::size_t playsBefore = heard.plays.size();
  int endsBefore = heard.ends;
  double tapped = engine.now();
  engine.tap(at.x, at.y);
  bool played = runUntil(engine, 2000, [&] { return heard.plays.size() > playsBefore; });
  // The direction and the nag end, and the car sinks back under the dashboard.
  if (played) runUntil(engine, 20000, [&] { return heard.ends >= endsBefore + 2; });
  if (heard.scene == "ad") {
    // The nag went on behind the break, which the back key leaves.
    engine.key("back");
    runUntil(engine, 3000, [&] { return heard.scene == "main"; });
    return std::nullopt;
  }
  if (!played) return std::nullopt;
  return heard.plays[playsBefore] - tapped;
}

double at(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

// What a run found: the delays of the taps heard, or the reason there are none.
struct Found {
  std::vector<double> delays;
  std::string error;
  std::string label;
};

// Skips the splash, then taps NAG ME after each rest until `taps` were heard.
Found tapAway(kiln::Engine& engine, Heard& heard, const Options& o) {
  Found found;
  // A touch ends the splash once its title has come in (it ends by itself after 7 s).
  for (int i = 0; i < 12 && heard.scene != "main"; ++i) {
    if (!runUntil(engine, 1000, [&] { return heard.scene == "main"; })) engine.tap(240, 400);
  }
  if (heard.scene != "main") return (found.error = "the main screen did not come"), found;
  for (int attempts = 0; static_cast<int>(found.delays.size()) < o.taps && attempts < 3 * o.taps;
       ++attempts) {
    runUntil(engine, o.restMs, [] { return false; });
    auto button = nagButton(engine);
    if (!button) return (found.error = "no nag button on the screen"), found;
    if (auto delay = oneTap(engine, heard, *button)) found.delays.push_back(*delay);
  }
  if (found.delays.empty()) found.error = "no tap was heard";
  return found;
}

Found measure(const Options& o) {
  fs::path folder = fs::temp_directory_path() / ("vexmap-first-step-" + std::to_string(::getpid()));
  kiln::BackendChoice choice{.offscreen = o.offscreen, .renderer = o.renderer, .clock = "real"};
  auto backend = std::make_unique<kiln::SdlBackend>(choice);
  kiln::SdlBackend& sdl = *backend;
  kiln::EngineConfig config;
  config.device.appName = "vexmap";
  config.device.resources = VEXMAP_ASSETS_DIR;
  config.device.documents = (folder / "documents").string();
  config.device.state = (folder / "state").string();
  kiln::Engine engine(std::move(backend), config);
  kiln::Services services(engine);  // the run's, gone before the engine

  Heard heard;
  engine.trace().setObserver([&heard](const kiln::Table& line) {
    std::string ev = line.get("ev").asText();
    if (ev == "sound.play") heard.plays.push_back(line.get("t").asNumber());
    if (ev == "sound.end") ++heard.ends;
    if (ev == "scene") heard.scene = line.get("name").asText();
  });

  Found found;
  // The app's modules afresh for this run, gone while its engine is still there.
  auto modules = std::make_unique<vexmap::RunState>();
  // The app's log lines go where they cost what they cost the app, but apart from the report.
  vexmap::cDebug::setConsole(
      [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
  std::string error;
  if (!engine.start(&error) || !vexmap::startApp(engine, vexmap::Options{}, &error)) {
    found.error = error;
  } else {
    found = tapAway(engine, heard, o);
  }
  found.label = std::string(o.offscreen ? "offscreen" : "window") + ", renderer " +
                sdl.rendererName() + ", video " + sdl.videoDriver() + ", audio " +
                (engine.audio().hasDevice() ? "a device" : "silent");
  modules.reset();  // what the app holds goes while its engine is still there
  fs::remove_all(folder);
  return found;
}

void report(const Found& found) {
  const auto& d = found.delays;
  double median = at(d, 0.5), worst = at(d, 1.0);
  std::printf("tap -> sound.play (%s): %zu taps\n  each:", found.label.c_str(), d.size());
  for (double each : d) std::printf(" %.1f", each);
  std::printf("\n  median %.1f ms, worst %.1f ms (designed %.0f, goal <= %.0f): %s\n", median,
              worst, kDesignedMs, kGoalMs, worst <= kGoalMs ? "within" : "NOT within");
}

}  // namespace

int main(int argc, char** argv) {
  // The renderer "auto" starts this program again to ask the GL driver what it is.
  kiln::answerGlProbeIfAsked();
  Options o;
  if (!parse(argc, argv, &o)) {
    std::fprintf(stderr,
                 "usage: first_step [--taps N] [--rest MS] [--offscreen] "
                 "[--renderer auto|gl|software]\n");
    return 2;
  }
  Found found = measure(o);
  if (found.delays.empty()) {
    std::fprintf(stderr, "first_step: %s\n", found.error.c_str());
    return 1;
  }
  report(found);
  return 0;
}
