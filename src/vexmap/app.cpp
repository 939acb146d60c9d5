#include "vexmap/app.h"

#include <exception>
#include <mutex>
#include <utility>
#include <vector>

#include "kiln/core/log.h"
#include "kiln/engine.h"
#include "vexmap/lib/cCards.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/utility.h"
#include "vexmap/obj/cSoundSwitch.h"
#include "vexmap/requires/modules.h"
#include "vexmap/requires/run_state.h"
#include "vexmap/scene/main.h"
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

// The route lasts as long as the run's state: it goes with the debug log it leads to.
struct EngineMessagesRoute {
  EngineMessagesRoute() = default;
  EngineMessagesRoute(const EngineMessagesRoute&) = delete;
  EngineMessagesRoute& operator=(const EngineMessagesRoute&) = delete;
  ~EngineMessagesRoute() {
    kiln::setLogSink({});
    if (kiln::Engine::exists()) kiln::Engine::current().loop().setErrorHandler({});
  }
};

// The engine's messages and the errors that escape a handler go through the debug log. The
// log belongs to the loop's thread, and so does the sink: kiln posts what its work off the loop
// logs to the loop before it reaches here.
void routeEngineMessages(kiln::Engine& engine) {
  runState<EngineMessagesRoute>();
  kiln::setLogSink([](kiln::LogLevel level, const std::string& message) {
    cDebug::print(debugLevelOf(level), "kiln: ", message);
  });
  engine.loop().setErrorHandler([](std::exception_ptr e) {
    cDebug::print(DEBUG__ERROR, "uncaught error in handler: ", kiln::describeException(e));
  });
}

struct HeldMessages {
  std::mutex mutex;
  std::vector<std::pair<kiln::LogLevel, std::string>> lines;
};
HeldMessages& held() {
  static HeldMessages h;
  return h;
}

std::vector<std::pair<kiln::LogLevel, std::string>> takeHeldMessages() {
  std::lock_guard lock(held().mutex);
  return std::exchange(held().lines, {});
}

// Whether main's options overlay takes a back: open, or opening (a back then waits for it to
// open). Closing, it has taken its back already.
bool overlayTakesBack() {
  auto main = std::dynamic_pointer_cast<cMainScene>(cCards::getScene("main"));
  return main && (main->inAnim ? !main->optionsOpen : main->optionsOpen);
}

// How many backs in a row the back key takes from the screen shown before it has nowhere to
// go: one for each scene gone forward into since main, each leaving for the scene before it,
// and one for main's overlay. Main's own back leaves the app. A scene with no scene to return
// to stays where it is on a back, but for the soundboard, which goes to main.
int backDepth() {
  const auto& history = cCards::history();
  int backs = 0;
  for (std::size_t i = history.size(); i-- > 0;) {
    const std::string& name = history[i];
    if (name == "main") return backs + (overlayTakesBack() ? 1 : 0);
    cSceneRef scene = cCards::getScene(name);
    if (!scene || scene->showOnce) break;
    cSceneRef before = i > 0 ? cCards::getScene(history[i - 1]) : nullptr;
    if (!before || before->showOnce) return backs + (name == "soundboard" ? 1 : 0);
    ++backs;
  }
  return backs;
}

void runEntrySequence(kiln::Engine& engine, const Options& options) {
  if (options.seed) utility::random().seed(*options.seed);
  utility::load();
  cCards::load();
  routeEngineMessages(engine);
  // The M key mutes on every screen: heard before any screen's own keys.
  engine.events().onKey([](const kiln::KeyEvent& event) {
    return cSoundSwitch::key(event.keyName, event.phase == "down");
  });
  engine.events().setBackDepth(backDepth);
  // Every run logs at INFO with file output on, whatever the settings restored.
  cDebug::setLevel(DEBUG__INFO);
  cDebug::setWriteToFile(true);
  bool simulator = utility::isSimulator();
  cDebug::print(DEBUG__INFO, "vexmap " VEXMAP_VERSION " starting on the ",
                simulator ? "development" : "device", " start path, screen ", utility::Screen().w,
                "x", utility::Screen().h);
  for (const auto& [level, message] : takeHeldMessages())
    cDebug::print(debugLevelOf(level), "kiln: ", message);
  if (options.seed) cDebug::print(DEBUG__INFO, "random seed ", *options.seed);
  engine.physics().start();
  cDebug::print(DEBUG__INFO, "physics started");
  if (simulator) {
    loadEverything();
    setClassValues();
    cCards::gotoScene(options.start.empty() ? "soundboard" : options.start);
  } else {
    // The splash scene's module registers "splash"; its one-time set-up loads everything.
    auto splash = cSplashScene::load();
    if (!options.start.empty()) splash->nextScene = options.start;
    cCards::gotoScene("splash");
  }
}

}  // namespace

bool startApp(kiln::Engine& engine, const Options& options, std::string* error) {
  setConfigOverrides(options.settings);
  try {
    runEntrySequence(engine, options);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    releaseEngineMessages();
    return false;
  } catch (...) {
    if (error) *error = "start-up failed";
    releaseEngineMessages();
    return false;
  }
  return true;
}

void holdEngineMessages() {
  kiln::setLogSink([](kiln::LogLevel level, const std::string& message) {
    std::lock_guard lock(held().mutex);
    held().lines.emplace_back(level, message);
  });
}

void releaseEngineMessages() {
  auto lines = takeHeldMessages();
  if (lines.empty()) return;
  kiln::setLogSink({});
  for (const auto& [level, message] : lines) kiln::log(level, message);
}

kiln::ScriptHooks scriptHooks() {
  kiln::ScriptHooks hooks;
  hooks.currentScene = [] { return cCards::getCurrentSceneName().value_or(""); };
  return hooks;
}

}  // namespace vexmap
