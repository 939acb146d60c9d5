#include "vexmap/run.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "kiln/backend/backends.h"
#include "kiln/engine.h"
#include "vexmap/app.h"

namespace vexmap {
namespace {

bool readScript(const std::string& path, kiln::ParsedScript* script, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read script " + path;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  *script = kiln::parseScript(text.str());
  if (!script->ok()) {
    *error = path + ": " + script->error;
    return false;
  }
  return true;
}

kiln::EngineConfig engineConfig(const Options& o, const char* argv0) {
  kiln::EngineConfig c;
  c.width = o.landscape ? o.height : o.width;
  c.height = o.landscape ? o.width : o.height;
  c.tracePath = o.trace;
  c.device.simulator = o.simulator;
  c.device.appName = "vexmap";
  c.device.resources =
      o.resources.empty() ? kiln::Device::findResources(argv0, VEXMAP_SOURCE_ASSETS) : o.resources;
  c.device.documents = o.documents;
  c.device.state = o.state;
  return c;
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
                             .landscape = options.landscape};
  auto backend = kiln::makeBackend(choice, &error);
  if (!backend) {
    std::fprintf(stderr, "vexmap: %s\n", error.c_str());
    return 1;
  }
  kiln::Engine engine(std::move(backend), engineConfig(options, argv0));
  if (!engine.start(&error) || !startApp(engine, options, &error)) {
    std::fprintf(stderr, "vexmap: %s\n", error.c_str());
    return 1;
  }

  if (!options.script.empty()) {
    auto result = kiln::runScript(engine, script.commands, scriptHooks());
    if (result.status != 0) {
      std::fprintf(stderr, "vexmap: %s: %s\n", options.script.c_str(), result.message.c_str());
      return result.status;
    }
    return engine.loop().exitStatus();
  }
  if (engine.clock().isVirtual()) {
    // Without a script a headless run starts the app, settles what start-up set off, and ends.
    engine.loop().runFor(0);
    return engine.loop().exitStatus();
  }
  engine.loop().run();
  return engine.loop().exitStatus();
}

}  // namespace vexmap
