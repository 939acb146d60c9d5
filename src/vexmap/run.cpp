#include "vexmap/run.h"

#include <signal.h>
#include <time.h>

#include <cstdio>

#include "kiln/backend/backends.h"
#include "kiln/device/files.h"
#include "kiln/display/display_object.h"
#include "kiln/engine.h"
#include "vexmap/app.h"

namespace vexmap {
namespace {

// Far more than any script written by hand or by a tool.
constexpr std::size_t kMaxScriptBytes = 16 << 20;

bool readScript(const std::string& path, kiln::ParsedScript* script, std::string* error) {
  kiln::FileRead read = kiln::readFile(path, kMaxScriptBytes);
  if (!read.text) {
    *error = "cannot read script " + path + ": " + read.reason;
    return false;
  }
  *script = kiln::parseScript(*read.text);
  if (!script->ok()) {
    *error = path + ": " + script->error;
    return false;
  }
  return true;
}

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
  c.width = o.landscape ? o.height : o.width;
  c.height = o.landscape ? o.width : o.height;
  c.tracePath = o.trace;
  c.device.simulator = o.simulator;
  c.device.appName = "vexmap";
  c.device.resources = o.resources.empty()
                           ? kiln::Device::findResources(argv0, VEXMAP_SOURCE_ASSETS, "nags.json")
                           : o.resources;
  c.device.documents = o.documents;
  c.device.state = o.state;
  return c;
}

double cpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double wallSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// --frames N: N turns back to back, each with its frame and a full draw, then one line of
// timings. The whole process's CPU time counts (the GL rasteriser runs on its own threads).
int runTimedFrames(kiln::Engine& engine, int frames) {
  double wall0 = wallSeconds(), cpu0 = cpuSeconds();
  for (int i = 0; i < frames && !engine.loop().quitting(); ++i) {
    kiln::markDisplayChanged();  // draw every frame, changed or not
    engine.loop().turn(/*forceFrame=*/true);
  }
  double wall = wallSeconds() - wall0, cpu = cpuSeconds() - cpu0;
  std::printf("frames %d wall_s %.6f cpu_s %.6f ms_per_frame %.6f\n", frames, wall, cpu,
              1000.0 * wall / frames);
  std::fflush(stdout);
  return engine.loop().exitStatus();
}

const char* signalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
  }
  return "a signal";
}

// Runs the script one command at a time, so that a run a stop signal cuts short can say how
// far it got: it did not do what the script asked, so it does not end as if it had.
int runScriptOf(kiln::Engine& engine, const std::string& path,
                const std::vector<kiln::ScriptCommand>& commands) {
  auto hooks = scriptHooks();
  for (std::size_t i = 0; i < commands.size() && !engine.loop().quitting(); ++i) {
    auto result = kiln::runScript(engine, {commands[i]}, hooks);
    if (result.status != 0) {
      std::fprintf(stderr, "vexmap: %s: %s\n", path.c_str(), result.message.c_str());
      return result.status;
    }
    if (int signal = engine.backend().stopSignal()) {
      std::fprintf(stderr,
                   "vexmap: %s: stopped by %s at line %d (command %zu of %zu); the script did "
                   "not finish\n",
                   path.c_str(), signalName(signal), commands[i].line, i + 1, commands.size());
      return 128 + signal;
    }
  }
  return 0;
}

}  // namespace

int run(const Options& options, const char* argv0) {
  kiln::ParsedScript script;
  std::string error;
  if (!options.script.empty() && !readScript(options.script, &script, &error)) {
    std::fprintf(stderr, "vexmap: %s\n", error.c_str());
    return 2;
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
  kiln::Engine engine(std::move(backend), engineConfig(options, argv0));
  watchTraceWrites(engine);
  if (!engine.start(&error) || !startApp(engine, options, &error)) {
    std::fprintf(stderr, "vexmap: %s\n", error.c_str());
    return 1;
  }

  if (options.firstFrame) {
    // The first turn draws and presents the first frame: the run ends right after it.
    engine.loop().turn();
    return engine.loop().exitStatus();
  }
  if (!options.script.empty()) {
    if (int status = runScriptOf(engine, options.script, script.commands)) return status;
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
}

}  // namespace vexmap
