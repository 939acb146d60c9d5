/*
 * Holds the registry of scenes and the history of visits, and moves the app from one scene to
 * another by calling the scenes' hooks. createScene has to register a scene before gotoScene can
 * enter it. gotoScene and goBack both hide the outgoing scene and then hand the incoming one to
 * prv_enterScene, but they differ in when they change the history. Registry and history live in
 * state that belongs to the run.
 */
#include "vexmap/lib/cCards.h"

#include <map>

#include "kiln/engine.h"
#include "vexmap/lib/cAnalytics.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/requires/run_state.h"

namespace vexmap {
namespace {

struct CardsState {
  std::map<std::string, cSceneRef, std::less<>> cards;
  std::vector<std::string> history;
  double backUntil = -1;  // the clock time at which the last back's change is over
};

CardsState& state() {
  return runState<CardsState>();
}

// Calls a hook when the scene has it; false when it has none.
bool callHook(const cSceneRef& scene, std::string_view hook) {
  cMethod method = scene->findMethod(hook);
  if (!method) return false;
  method(kiln::Value());
  return true;
}

// A scene in the history is registered (scenes are never unregistered); a scene shown once is
// not gone back to.
bool canReturnTo(const std::string& name) {
  auto it = state().cards.find(name);
  return it != state().cards.end() && !it->second->showOnce;
}

}  // namespace

void cCards::load() {
  cLibEvents::load();
  cDebug::load();
}

void cCards::createScene(const cSceneRef& scene) {
  if (!scene) cDebug::throw_("no scene provided for ");
  if (scene->sceneName.empty())
    cDebug::throw_("cCards:no sceneName property for scene:", "{object}" + scene->className());
  // A copy, so the key checked here is the key stored below even if the createScene hook changes
  // sceneName.
  const std::string name = scene->sceneName;
  cDebug::print(DEBUG__DEBUG, "creating scene:", name);
  if (getScene(name)) cDebug::throw_("Scene with name :", name, " allready exists");
  if (!scene->findMethod("createScene"))
    cDebug::throw_("Scene ", name, "doesnt define createScene");
  if (!scene->findMethod("createView")) cDebug::throw_("Scene ", name, "doesnt define createView");
  scene->view = nullptr;
  // Runs before the scene is stored: a hook that throws leaves the name free, and getScene cannot
  // find the scene from inside it.
  callHook(scene, "createScene");
  state().cards[name] = scene;
}

cSceneRef cCards::getScene(std::string_view name) {
  auto& cards = state().cards;
  auto it = cards.find(name);
  if (it != cards.end()) return it->second;
  cDebug::print(DEBUG__DEBUG, " no such scene: ", std::string(name));
  return nullptr;
}

std::optional<std::string> cCards::getCurrentSceneName() {
  const auto& history = state().history;
  if (history.empty()) return std::nullopt;
  return history.back();
}

// The name is looked up before anything is hidden, so an unknown one throws with the current scene
// still showing. The history grows last: with A current, going to B runs B's enterScene while
// getCurrentSceneName still answers A.
void cCards::gotoScene(const std::string& name, const std::string& effect, double time) {
  cDebug::print(DEBUG__INFO, "going to scene:", name);
  cSceneRef scene = getScene(name);
  if (!scene) cDebug::throw_("no scene exists with name: ", name);
  if (auto current = getCurrentSceneName()) hideScene(*current, effect, time);
  state().backUntil = -1;  // a move on ends the back before it
  prv_enterScene(scene);
  state().history.push_back(name);
}

bool cCards::goBack(const std::string&, double time) {
  auto& history = state().history;
  const double now = kiln::Engine::current().now();
  // With time 300, a back at 1000 sets backUntil to 1300; another at 1300 is absorbed here, one at
  // 1301 is handled.
  if (now <= state().backUntil) {
    cDebug::print(DEBUG__INFO, "a scene change is under way: the back is not repeated");
    return true;
  }
  // The size test comes first because size() - 2 is unsigned and would wrap on a shorter history.
  if (history.size() < 2 || !canReturnTo(history[history.size() - 2])) {
    cDebug::print(DEBUG__WARN, "Can't go back in scene history");
    return false;
  }
  state().backUntil = now + time;
  std::string leaving = history.back();
  // Popped before the hooks run, unlike gotoScene's late push: exitScene already sees the
  // destination as current.
  history.pop_back();
  cDebug::print(DEBUG__INFO, "hiding scene:", leaving);
  hideScene(leaving);
  std::string entering = history.back();
  cDebug::print(DEBUG__INFO, "entering scene:", entering);
  // A scene in the history is registered: scenes are never unregistered.
  if (cSceneRef scene = getScene(entering)) prv_enterScene(scene);
  return true;
}

void cCards::hideScene(const std::string& name, const std::string&, double) {
  cDebug::print(DEBUG__DEBUG, "hiding scene:", name);
  auto& cards = state().cards;
  auto it = cards.find(name);
  // An unregistered name is ignored here, whereas purgeScene throws for it.
  if (it == cards.end()) return;
  cSceneRef scene = it->second;
  if (scene->findMethod("exitScene")) {
    cDebug::print(DEBUG__DEBUG, "-- calling exitscene:", name);
    callHook(scene, "exitScene");
  }
  if (scene->view) scene->view->setVisible(false);
  if (scene->purgeOnExit) purgeScene(name);
}

void cCards::purgeScene(const std::string& name) {
  cDebug::print(DEBUG__INFO, "** purging scene: ", name);
  if (name.empty()) cDebug::throw_("no scene name - perhaps you did a . instead of :");
  auto& cards = state().cards;
  auto it = cards.find(name);
  if (it == cards.end()) cDebug::throw_("no scene exists with name: ", name);
  cSceneRef scene = it->second;
  if (scene->findMethod("destroyScene")) {
    cDebug::print(DEBUG__DEBUG, "-- calling destroyScene:", name);
    callHook(scene, "destroyScene");
  }
  if (scene->view) {
    cDebug::print(DEBUG__DEBUG, "-- deleting view:", name);
    scene->view->removeSelf();
    // A null view is what makes prv_enterScene build a new one.
    scene->view = nullptr;
  }
}

void cCards::prv_enterScene(const cSceneRef& scene) {
  const std::string& name = scene->sceneName;
  cDebug::print(DEBUG__DEBUG, "cCards:prv_enterScene:", name);
  kiln::Engine::current().stage().newGeneration();  // a finger already down taps nothing here
  cAnalytics::logEvent("Scene: " + name);
  if (!scene->view) {
    cDebug::print(DEBUG__DEBUG, "creating view on scene:", name);
    // Stored and put on the stage before createView, so the hook has a group to fill.
    scene->view = std::make_shared<kiln::Group>();
    // Hidden while it is built and entered: a view shows only after its enterScene.
    scene->view->setVisible(false);
    kiln::Engine::current().stage().root()->insert(scene->view);
    callHook(scene, "createView");
  }
  if (scene->findMethod("enterScene")) {
    cDebug::print(DEBUG__DEBUG, "-- calling EnterScene:", name);
    callHook(scene, "enterScene");
  }
  // Tested again because enterScene may have purged the scene.
  if (scene->view) scene->view->setVisible(true);
  kiln::Engine::current().trace().write("scene", kiln::Table{{"name", name}});
}

// The live list, so a reference to an entry may not outlast the next scene change.
const std::vector<std::string>& cCards::history() {
  return state().history;
}

}  // namespace vexmap
