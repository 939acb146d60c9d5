#include "vexmap/run.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <utility>

#include "kiln/backend/backends.h"
#ifdef __EMSCRIPTEN__
#include "kiln/backend/web/browser_loop.h"
#include "kiln/script/script_player.h"
#endif
#include "kiln/core/clock.h"
#include "kiln/device/device.h"
#include "kiln/display/display_object.h"
#include "kiln/engine.h"
#include "kiln/platform/files.h"
#include "kiln/services/services.h"
#include "vexmap/app.h"
#include "vexmap/requires/run_state.h"

namespace vexmap {
namespace {

// Far more than any script written by hand or by a tool.
constexpr std::size_t kMaxScriptBytes = 16 << 20;

// Every line of the trace is checked: one that cannot be written (a full disk) is reported with
// the file's path and ends the run with status 1, even after a clean quit.
void watchTraceWrites(kiln::Engine& engine) {
  engine.trace().setWriteErrorHandler([&engine](const std::string& message) {
    std::fprintf(stderr, "vexmap: %s\n", message.c_str());
    engine.loop().fail(1);
  });
}

kiln::EngineConfig engineConfig(const Options& o, const char* argv0) {
  kiln::EngineConfig c;
  c.width = o.landscape ? kContentHeight : kContentWidth;
  c.height = o.landscape ? kContentWidth : kContentHeight;
  c.deviceWidth = o.landscape ? o.height : o.width;
  c.deviceHeight = o.landscape ? o.width : o.height;
  c.tracePath = o.trace;
  c.device.simulator = o.simulator;
  c.device.appName = "vexmap";
  c.device.resources = o.resources.empty()
                           ? kiln::Device::findResources(argv0, VEXMAP_SOURCE_ASSETS, "nags.json",
                                                         VEXMAP_INSTALLED_ASSETS)
                           : o.resources;
  c.device.documents = o.documents;
  c.device.state = o.state;
  return c;
}

#ifndef __EMSCRIPTEN__
// --frames N: N frames back to back, each drawn (what changed), then one line of timings: wall and
// CPU time, read through kiln's clocks, and how far the app's clock moved. The whole process's
// CPU time counts (a GL rasteriser runs on threads of its own). On a virtual clock each frame
// moves time by one 60 Hz period, so that the app's logic runs as it would at 60 frames a
// second; on the real clock frames come as fast as they can be drawn.
int runTimedFrames(kiln::Engine& engine, int frames) {
  kiln::RunLoop& loop = engine.loop();
  kiln::RealClock wall;
  double cpu0 = kiln::processCpuMs(), clock0 = loop.now();
  for (int i = 0; i < frames && !loop.quitting(); ++i) {
    kiln::markDisplayChanged();  // a frame every turn; the renderer repaints what changed
    if (engine.clock().isVirtual()) {
      loop.runFor(kiln::RunLoop::kFrameMs);
    } else {
      loop.turn(/*forceFrame=*/true);
    }
  }
  double wallMs = wall.nowMs(), cpuMs = kiln::processCpuMs() - cpu0;
  std::printf(
      "frames %d wall_s %.6f cpu_s %.6f ms_per_frame %.6f cpu_ms_per_frame %.6f clock_ms %.3f\n",
      frames, wallMs / 1000, cpuMs / 1000, wallMs / frames, cpuMs / frames, loop.now() - clock0);
  std::fflush(stdout);
  return loop.exitStatus();
}

// Runs the script as it is read, one command at a time, so that a long script costs no more
// memory than a short one, and a run a stop signal cuts short can say how far it got: it did
// not do what the script asked, so it does not end as if it had. `total` is what the first
// pass counted.
int runScriptOf(kiln::Engine& engine, const std::string& path, std::size_t total) {
  auto hooks = scriptHooks();
  kiln::ScriptFile file;
  std::string error;
  if (!file.open(path, kMaxScriptBytes, &error)) {
    std::fprintf(stderr, "vexmap: %s\n", error.c_str());
    return 2;
  }
  kiln::ScriptCommand command;
  while (!engine.loop().quitting() && file.next(&command)) {
    auto result = kiln::runScript(engine, {command}, hooks);
    if (result.status != 0) {
      std::fprintf(stderr, "vexmap: %s: %s\n", path.c_str(), result.message.c_str());
      return result.status;
    }
    if (int signal = engine.backend().stopSignal()) {
      std::fprintf(stderr,
                   "vexmap: %s: stopped by %s at line %d (command %zu of %zu); the script did "
                   "not finish\n",
                   path.c_str(), kiln::stopSignalName(signal), command.line, file.commandsRead(),
                   std::max(total, file.commandsRead()));
      return 128 + signal;
    }
  }
  // A line that does not read, reached by a script changed since the first pass.
  if (auto why = file.error(); !why.empty()) {
    std::fprintf(stderr, "vexmap: %s\n", why.c_str());
    return 2;
  }
  return 0;
}
#endif

// The folders a run cannot do without, checked before any window opens: a wrong one is said in
// one line at once, not found later (a start that fails half-way, or settings lost with only a
// line in the log).
bool checkFolders(kiln::Device& device, std::string* error) {
  std::string why;
  if (!kiln::checkReadableFolder(device.resourceFolder(), "nags.json", &why)) {
    *error = "cannot use " + device.resourceFolder() + " as the resource folder: " + why;
    return false;
  }
  const std::pair<const char*, std::string> writable[] = {{"documents", device.documentsPath()},
                                                          {"state", device.statePath()}};
  for (const auto& [what, folder] : writable) {
    if (!kiln::checkWritableFolder(folder, &why)) {
      *error = "cannot use " + folder + " as the " + what + " folder: " + why;
      return false;
    }
  }
  return true;
}

// Where the random draws start: as asked; on the virtual clock the generator's own default, so
// that a run is the same every time; on the real clock the time, so that each start differs.
std::uint32_t seedFor(const Options& options, const kiln::Clock& clock) {
  if (options.seed) return *options.seed;
  if (clock.isVirtual()) return std::mt19937::default_seed;
  return static_cast<std::uint32_t>(clock.wallTime());
}

// The first turn draws and presents the first frame; the line says when it was shown.
void presentFirstFrame(kiln::Engine& engine) {
  engine.loop().turn();
  std::printf("presented\n");
  std::fflush(stdout);
}

// What a run holds: the engine, the services above it and the app's modules' state; the
// modules go first, then the services, then the engine.
struct Run {
  Run(std::unique_ptr<kiln::Backend> backend, kiln::EngineConfig config)
      : engine(std::move(backend), std::move(config)), services(engine) {}
  kiln::Engine engine;
  kiln::Services services;
  RunState modules;
};

#ifdef __EMSCRIPTEN__
// In a page the browser runs the loop, one turn an animation frame, and nothing may block it.
// The first frame is drawn here and said on the console ("presented": the page's tests and the
// start-up bench wait for it); a script plays from the loop's own turns, and its end ends the
// run, whose status the browser loop then prints.
//
// All of it lives on the heap for as long as the page: handing the loop over leaves main by
// an exception, and the runtime's exception wrappers give the stack it passes back for reuse,
// so nothing on the stack outlives this call.
struct Page {
  Page(std::unique_ptr<Run> run, std::string script)
      : run(std::move(run)), player(this->run->engine, scriptHooks()), script(std::move(script)) {}
  std::unique_ptr<Run> run;
  kiln::ScriptFile file;
  kiln::ScriptPlayer player;
  std::string script;
};

[[noreturn]] void runInPage(std::unique_ptr<Run> run, const std::string& script) {
  auto* page = new Page(std::move(run), script);  // never deleted: the page ends the run
  kiln::Engine& engine = page->run->engine;
  presentFirstFrame(engine);
  std::string error;
  bool opened = script.empty() || page->file.open(script, kMaxScriptBytes, &error);
  if (!opened) {
    std::fprintf(stderr, "vexmap: %s\n", error.c_str());
    engine.loop().fail(2);
  } else if (!script.empty()) {
    auto next = [page](kiln::ScriptCommand* command) { return page->file.next(command); };
    page->player.play(next, [page](const kiln::ScriptResult& result) {
      kiln::RunLoop& loop = page->run->engine.loop();
      std::string why = result.status ? page->script + ": " + result.message : page->file.error();
      if (why.empty()) return loop.quit(0);
      std::fprintf(stderr, "vexmap: %s\n", why.c_str());
      loop.fail(result.status ? result.status : 2);
    });
  }
  kiln::runInBrowser(engine.loop());
}
#endif

int runApp(const Options& given, const char* argv0) {
  Options options = given;
  std::string error;
  // A first pass that holds nothing: a line that does not read fails the run before it starts.
  [[maybe_unused]] std::size_t scriptCommands = 0;
  if (!options.script.empty()) {
    auto counted = kiln::checkScriptFile(options.script, kMaxScriptBytes, &error);
    if (!counted) {
      std::fprintf(stderr, "vexmap: %s\n", error.c_str());
      return 2;
    }
    scriptCommands = *counted;
  }

  kiln::BackendChoice choice{.name = options.headless ? "headless" : "sdl",
                             .offscreen = options.offscreen,
                             .renderer = options.renderer,
                             .width = options.width,
                             .height = options.height,
                             .landscape = options.landscape,
                             .clock = options.clock};
  auto backend = kiln::makeBackend(choice, &error);
  if (!backend) {
    std::fprintf(stderr, "vexmap: %s\n", error.c_str());
    return 1;
  }
  auto run = std::make_unique<Run>(std::move(backend), engineConfig(options, argv0));
  kiln::Engine& engine = run->engine;
  if (!checkFolders(engine.device(), &error)) {
    std::fprintf(stderr, "vexmap: %s\n", error.c_str());
    return 1;
  }
  watchTraceWrites(engine);
  options.seed = seedFor(options, engine.clock());
  holdEngineMessages();
  bool started = engine.start(&error);
  if (!started) releaseEngineMessages();
  if (!started || !startApp(engine, options, &error)) {
    std::fprintf(stderr, "vexmap: %s\n", error.c_str());
    return 1;
  }

  if (options.firstFrame) {
    // The run ends right after the first frame, so that start-up can be timed from outside to
    // the moment the frame was shown.
    presentFirstFrame(engine);
    return engine.loop().exitStatus();
  }
#ifdef __EMSCRIPTEN__
  runInPage(std::move(run), options.script);
#else
  if (!options.script.empty()) {
    if (int status = runScriptOf(engine, options.script, scriptCommands)) return status;
    if (options.frames == 0) return engine.loop().exitStatus();
  }
  if (options.frames > 0) return runTimedFrames(engine, options.frames);
  if (engine.clock().isVirtual()) {
    // Without a script a headless run starts the app, settles what start-up set off, and ends.
    engine.loop().runFor(0);
    return engine.loop().exitStatus();
  }
  engine.loop().run();
  return engine.loop().exitStatus();
#endif
}

}  // namespace

int run(const Options& options, const char* argv0) {
  int status = runApp(options, argv0);
#ifdef __EMSCRIPTEN__
  // A run that ends before the page took the loop over says so as one that ends later does.
  std::printf("the run ended with status %d\n", status);
  std::fflush(stdout);
#endif
  return status;
}

}  // namespace vexmap
