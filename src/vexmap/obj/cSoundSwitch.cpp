#include "vexmap/obj/cSoundSwitch.h"

#include <algorithm>

#include "kiln/audio/audio.h"
#include "kiln/engine.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/cSettings.h"
#include "vexmap/requires/run_state.h"

namespace vexmap {

cSoundSwitch::State& cSoundSwitch::state() {
  return runState<State>();
}

bool cSoundSwitch::muted() {
  return cSettings::get(cSettings::muteKey, false).asBool();
}

void cSoundSwitch::apply() {
  kiln::Engine::current().audio().setMuted(muted());
}

void cSoundSwitch::toggle() {
  cSettings::set(cSettings::muteKey, !muted());
  cDebug::print(DEBUG__INFO, muted() ? "sound muted" : "sound on");
  // Heard (and shown) first: a settings file that cannot be written still leaves this run
  // silent as asked.
  apply();
  showOnSwitches();
  cSettings::commit();
}

bool cSoundSwitch::key(const std::string& keyName, bool down) {
  if (keyName != "m") return false;
  // An M typed into a text box is a letter.
  if (kiln::Engine::current().keyboard().textInputActive()) return false;
  if (down) toggle();
  return true;
}

std::shared_ptr<cToggleWidget> cSoundSwitch::create() {
  auto widget = cToggleWidget::create(image);
  widget->setId(id);
  widget->toggle(muted());
  // The widget has flipped its picture already; the choice follows it.
  widget->addListener("onToggle", cListener([](const kiln::Table& event) {
                        if (event.get("toggled").asBool() != muted()) toggle();
                      }));
  std::erase_if(state().switches_, [](const auto& weak) { return weak.expired(); });
  state().switches_.push_back(widget);
  return widget;
}

void cSoundSwitch::showOnSwitches() {
  for (const auto& weak : state().switches_)
    if (auto widget = weak.lock()) widget->toggle(muted());
}

}  // namespace vexmap
