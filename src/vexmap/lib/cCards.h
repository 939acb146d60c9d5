// cCards: the scene manager. Scenes register by name; the manager builds a scene's view at its
// first entry (and after each purge), shows and hides views as the app moves between screens,
// and keeps the history of the scenes visited (the last entry is the scene shown).
//
// A change is immediate: the outgoing scene's exitScene runs and its view is hidden before the
// incoming scene's createView and enterScene run, and the incoming view is shown only after its
// enterScene has returned, so two scene views are never visible together.
//
// A back lasts the time its caller hands over (the length of its effect): a second back that
// arrives meanwhile, such as the back key pressed while a Back button's press is still being
// reported, is the same request and does not pop the history again; a move to a scene ends
// that time. A scene shown once (the
// splash) is never gone back to.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiln/display/group.h"
#include "vexmap/lib/cLibEvents.h"

namespace vexmap {

// A scene: its hooks are operations by name, "createScene" and "createView" (required),
// "enterScene", "exitScene" and "destroyScene" (optional), each called with no record.
class cScene : public cReceiver {
 public:
  std::string sceneName;     // the registry key
  bool purgeOnExit = false;  // purge the scene every time it is hidden
  bool showOnce = false;     // shown once, at start: going back never returns to it
  kiln::GroupRef view;       // the manager's: made before createView, removed by a purge
  kiln::Table fields;        // the scene's own state, kept across purges

  std::string className() const override { return "scene " + sceneName; }
};
using cSceneRef = std::shared_ptr<cScene>;

class cCards {
 public:
  // Loads the event library and the debug log (with the settings store).
  static void load();

  // Registers a scene and runs its createScene. Throws for a missing scene, name or required
  // hook, and for a name already registered (which stays as it was).
  static void createScene(const cSceneRef& scene);
  // The registered scene, or null (a DEBUG line).
  static cSceneRef getScene(std::string_view name);
  static std::optional<std::string> getCurrentSceneName();

  // Hides the current scene, enters `name` and appends it to the history. Going to the current
  // scene hides and enters it again. The effect and time have no influence.
  static void gotoScene(const std::string& name, const std::string& effect = "", double time = 0);
  // Leaves the current scene for the one before it; false (a WARN line) without one, or when
  // that one is shown once. A back within `time` ms of the last back (the limit included:
  // a Back button reports its press as long after the tap) changes nothing and answers true:
  // that back is under way.
  static bool goBack(const std::string& effect = "", double time = 0);
  static void hideScene(const std::string& name, const std::string& effect = "", double time = 0);
  // Destroys a scene's view (its destroyScene first); the scene stays registered.
  static void purgeScene(const std::string& name);

  static const std::vector<std::string>& history();

 private:
  static void prv_enterScene(const cSceneRef& scene);
};

}  // namespace vexmap
