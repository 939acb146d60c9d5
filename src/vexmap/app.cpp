#include "vexmap/app.h"

#include <exception>
#include <thread>

#include "kiln/core/log.h"
#include "vexmap/lib/cCards.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/utility.h"
#include "vexmap/requires/modules.h"
#include "vexmap/scene/splash.h"

namespace vexmap {
namespace {

int debugLevelOf(kiln::LogLevel level) {
  switch (level) {
    case kiln::LogLevel::Error: return DEBUG__ERROR;
    case kiln::LogLevel::Warn: return DEBUG__WARN;
    case kiln::LogLevel::Info: return DEBUG__INFO;
    case kiln::LogLevel::Debug: return DEBUG__DEBUG;
  }
  return DEBUG__INFO;
}

// The engine's messages and the errors that escape a handler go through the debug log. The
// log belongs to the loop's thread: a message from another thread is posted to it.
void routeEngineMessages(kiln::Engine& engine) {
  std::thread::id loopThread = std::this_thread::get_id();
  kiln::setLogSink([loopThread](kiln::LogLevel level, const std::string& message) {
    if (std::this_thread::get_id() == loopThread) {
      cDebug::print(debugLevelOf(level), "kiln: ", message);
    } else if (kiln::Engine::exists()) {
      kiln::Engine::current().loop().post(
          [level, message] { cDebug::print(debugLevelOf(level), "kiln: ", message); });
    }
  });
  engine.loop().setErrorHandler([](std::exception_ptr e) {
    cDebug::print(DEBUG__ERROR, "uncaught error in handler: ", kiln::describeException(e));
  });
}

void runEntrySequence(kiln::Engine& engine) {
  utility::load();
  cCards::load();
  routeEngineMessages(engine);
  // Every run logs at INFO with file output on, whatever the settings restored.
  cDebug::setLevel(DEBUG__INFO);
  cDebug::setWriteToFile(true);
  bool simulator = utility::isSimulator();
  cDebug::print(DEBUG__INFO, "vexmap " VEXMAP_VERSION " starting on the ",
                simulator ? "development" : "device", " start path, screen ", utility::Screen.w,
                "x", utility::Screen.h);
  engine.physics().start();
  cDebug::print(DEBUG__INFO, "physics started");
  if (simulator) {
    loadEverything();
    setClassValues();
    cCards::gotoScene("soundboard");
  } else {
    // The splash scene's module registers "splash"; its one-time set-up loads everything.
    cSplashScene::load();
    cCards::gotoScene("splash");
  }
}

}  // namespace

bool startApp(kiln::Engine& engine, const Options& options, std::string* error) {
  setConfigOverrides(options.settings);
  try {
    runEntrySequence(engine);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  } catch (...) {
    if (error) *error = "start-up failed";
    return false;
  }
  return true;
}

kiln::ScriptHooks scriptHooks() {
  kiln::ScriptHooks hooks;
  hooks.currentScene = [] { return cCards::getCurrentSceneName().value_or(""); };
  return hooks;
}

}  // namespace vexmap
