// AppTest: a headless engine and the run's services, with folders of their own, and the app's
// modules as they are at process start (a RunState of the test's own).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../support/files.h"
#include "kiln/backend/headless/headless_backend.h"
#include "kiln/core/log.h"
#include "kiln/core/trace.h"
#include "kiln/engine.h"
#include "kiln/services/services.h"
#include "vexmap/command_line.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/requires/modules.h"
#include "vexmap/requires/run_state.h"

namespace vexmap::testing {

namespace fs = std::filesystem;

using kiln::testing::readFile;
using kiln::testing::writeFile;

// The message of the cError that `f` raises, or "(nothing thrown)".
template <class F>
std::string thrown(F f) {
  try {
    f();
  } catch (const cError& e) {
    return e.what();
  }
  return "(nothing thrown)";
}

// The smallest catalogue start-up accepts: one direction, one nag.
inline const char* kMinimalCatalogue = R"({"folders": {"nags": "audio/nags/",
  "directions": "audio/directions/"},
  "directions": [{"name": "left.mp3"}], "nags": [{"name": "sheep.mp3", "frame": 1}]})";

// The message of a log line: what follows "LEVEL: dd/mm/yyyy HH:MM:SS: ".
inline std::string messageOf(const std::string& line) {
  auto first = line.find(": ");
  if (first == std::string::npos || line.size() < first + 2 + 19 + 2) return line;
  return line.substr(first + 2 + 19 + 2);
}

// The configuration's network addresses aimed at a closed port on this machine, so that no
// test looks up or reaches the public hosts of assets/config.json: the reachability probe, the
// advert server and the Graph API. A test's own server comes after these, and wins.
inline std::vector<std::pair<std::string, std::string>> loopbackServices() {
  return {{"reachableDomain", "127.0.0.1:9"},
          {"InnerActive_BASE_URL", "http://127.0.0.1:9/simpleM2M/"},
          {"Graph_BASE_URL", "http://127.0.0.1:9/"}};
}

// Options for starting the app in a test, its services on this machine (loopbackServices).
inline Options offlineOptions() {
  Options options;
  options.settings = loopbackServices();
  return options;
}

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    scratch.emplace("vexmap-app");
    root = scratch->path();
    fs::create_directories(root / "resources");
    modules.emplace();
    cDebug::setConsole([this](const std::string& line) { console.push_back(line); });
  }

  void TearDown() override {
    endModules();
    useEngine(nullptr);
    scratch.reset();
  }

  // Every module as at process start: the run's state goes (while the engine is still there:
  // pending timers and listeners are dropped) and a new one begins.
  void resetModules() {
    endModules();
    modules.emplace();
  }
  void endModules() {
    modules.reset();
    kiln::setLogSink({});  // kiln's, and some tests set one of their own
  }

  // Makes (or remakes) the engine; the frame's modules keep their state unless reset.
  kiln::Engine& makeEngine(bool simulator = false, double width = 480, double height = 800) {
    useEngine(nullptr);
    kiln::EngineConfig config;
    config.width = width;
    config.height = height;
    config.device.simulator = simulator;
    config.device.appName = "vexmap";
    config.device.resources = (root / "resources").string();
    config.device.documents = documents().string();
    config.device.state = stateFolder().string();
    auto backend = std::make_unique<kiln::HeadlessBackend>();
    clock = &backend->virtualClock();
    useEngine(std::make_unique<kiln::Engine>(std::move(backend), config));
    std::string error;
    EXPECT_TRUE(engine->start(&error)) << error;
    trace.lines.clear();
    trace.attach(engine->trace());
    return *engine;
  }

  // Puts `next` (null: none) in place of the engine, with services of its own: the old engine's
  // services go before it.
  void useEngine(std::unique_ptr<kiln::Engine> next) {
    services.reset();
    engine = std::move(next);
    if (engine) services = std::make_unique<kiln::Services>(*engine);
  }

  // A device engine with the debug log loaded and its threshold at `level`.
  void startLog(int level) {
    makeEngine();
    cDebug::load();
    cDebug::setLevel(level);
  }

#ifdef VEXMAP_ASSETS_DIR
  // Copies files of the app's own assets into the test's resource folder.
  void copyAssets(std::initializer_list<const char*> files) {
    for (const char* file : files) {
      fs::create_directories((root / "resources" / file).parent_path());
      fs::copy_file(fs::path(VEXMAP_ASSETS_DIR) / file, root / "resources" / file,
                    fs::copy_options::overwrite_existing);
    }
  }
  // The pictures of the lettering registered at start-up.
  void copyFontAssets() {
    copyAssets({"images/fonts/chromefont.png", "images/fonts/diamondfont.png"});
  }
  // Makes the app's own assets folder the resource folder (linked, not copied): every screen
  // can be built, with the real catalogue and configuration.
  void linkAppAssets() {
    fs::remove_all(root / "resources");  // TearDown's remove_all takes the link, not the assets
    fs::create_directory_symlink(fs::absolute(VEXMAP_ASSETS_DIR), root / "resources");
  }
#endif

  fs::path documents() const {
    return root / "documents";
  }
  fs::path stateFolder() const {
    return root / "state";
  }

  // The messages of the log lines at one level ("WARN", ...), in order.
  std::vector<std::string> messages(const std::string& level) const {
    std::vector<std::string> out;
    for (const auto& line : trace.of("log")) {
      std::string text = line.get("text").asText();
      if (line.get("level").asText() == level && text.rfind("*****", 0) != 0)
        out.push_back(messageOf(text));
    }
    return out;
  }
  std::vector<std::string> allMessages() const {
    std::vector<std::string> out;
    for (const auto& line : trace.of("log")) out.push_back(line.get("text").asText());
    return out;
  }
  std::size_t tracebacks() const {
    std::size_t n = 0;
    for (const auto& line : trace.of("log"))
      if (line.get("text").asText().rfind("***** start TRACEBACK *****", 0) == 0) ++n;
    return n;
  }

  std::optional<kiln::testing::ScratchFolder> scratch;
  fs::path root;
  std::unique_ptr<kiln::Engine> engine;
  std::unique_ptr<kiln::Services> services;  // after the engine: they go first
  std::optional<RunState> modules;           // the app's modules' state for this test
  kiln::VirtualClock* clock = nullptr;
  kiln::TraceRecorder trace;
  std::vector<std::string> console;
};

}  // namespace vexmap::testing
