// cSoundSwitch: the player's mute. One switch on the main screen and one on the soundboard (a
// square key: SOUND, or MUTED in red), and the M key on every screen, flip the same setting,
// kept between runs. Muted, every sound is silent at once, the About music too; what plays still
// runs its course, so a nag still rises, speaks in captions and sinks.
#pragma once

#include <memory>
#include <vector>

#include "vexmap/widget/cToggleWidget.h"

namespace vexmap {

class cSoundSwitch {
 public:
  static constexpr const char* image = "images/buttons/mute.png";  // sound on, then muted
  static constexpr const char* id = "mute";
  static constexpr double margin = 10;  // from the screen's edges and what it sits beside

  // At start: the stored choice reaches the sound device.
  static void apply();
  static bool muted();
  // Flips the choice, silences or restores every sound at once, and keeps it (written now).
  static void toggle();
  // The M key, anywhere but in a text box that is being typed in: true when handled.
  static bool key(const std::string& keyName, bool down);

  // A switch showing the choice; a tap flips it. Every switch made follows the choice however
  // it changes.
  static std::shared_ptr<cToggleWidget> create();

 private:
  static void showOnSwitches();
  // The switches made in this run.
  struct State {
    std::vector<std::weak_ptr<cToggleWidget>> switches_;
  };
  static State& state();
};

}  // namespace vexmap
