// cCaptions: what the player reads while a clip speaks. Every clip of the catalogue (a
// direction or a nag, with its `text` in nags.json) is captioned from the moment it starts on a
// channel until it ends or is stopped, on the caption strip of the screen showing (the main
// screen's and the soundboard's attach theirs while they show). Each caption shown is traced
// ("caption.show" with its `text`), and so is its going ("caption.hide", the same `text`).
//
// Captions are on or off by the settings' captions key, the options' CAPTIONS switch; until that
// is first used they are on exactly where the app has no sound device, so that a player who hears
// nothing still reads what is said.
#pragma once

#include <memory>
#include <string>

#include "vexmap/obj/cCaptionStrip.h"

namespace vexmap {

class cCaptions {
 public:
  // Starts following the clips that play (the sound players' clip notices), from nothing.
  static void init();

  // The stored choice, or the lack of a sound device where there is none.
  static bool enabled();
  // Stores the choice (written at once) and shows or hides the caption of the clip playing.
  static void setEnabled(bool on);

  // The strip of the screen showing; one at a time, replaced by the next attached. A clip
  // already speaking is captioned at once.
  static void attach(const std::shared_ptr<cCaptionStrip>& strip);
  // Hides its caption and lets it go, if it is the one attached.
  static void detach(const std::shared_ptr<cCaptionStrip>& strip);

  // The words of the clip speaking now, or empty.
  static const std::string& speaking() { return state().speaking_.text; }
  // The catalogue's words of a clip (its path in the resource folder), or empty.
  static std::string textOf(const std::string& file);

  static void clipStarted(const std::string& file);
  static void clipEnded(const std::string& file);

 private:
  // Brings the strip in line with the clip speaking and the switch.
  static void refresh();

  struct Clip {
    std::string file, text;
  };
  // What this run's captions follow.
  struct State {
    Clip speaking_;
    std::weak_ptr<cCaptionStrip> strip_;
  };
  static State& state();
};

}  // namespace vexmap
