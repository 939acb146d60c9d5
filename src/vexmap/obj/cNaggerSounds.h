// cNaggerSounds: the one global object that plays a random direction and then a random nag,
// drawn afresh from the catalogue each time, and sends "onNagSoundComplete" when both have
// played to the end. One sequence at a time.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "kiln/audio/audio.h"
#include "kiln/core/value.h"
#include "vexmap/lib/cLibEvents.h"
#include "vexmap/lib/cSoundPlayer.h"

namespace vexmap {

class cNaggerSounds : public cEventSource,
                      public cReceiver,
                      public std::enable_shared_from_this<cNaggerSounds> {
 public:
  static constexpr const char* className = "cNaggerSounds";

  // The global object.
  static const std::shared_ptr<cNaggerSounds>& get();

  // Draws the next sequence's direction and nag now and loads both clips, so that when
  // playRandom starts it the sound device is awake and the clips are decoded: the car's rise
  // covers that work, not the first step. Nothing while a sequence plays or one is drawn
  // already; one drawn and not played (its rise was dropped) is the next one played.
  void prepare();
  // Starts a sequence (the one prepared, else one drawn now) and answers its player; answers
  // nothing while one plays. The nag is reported to analytics before the sounds start.
  std::shared_ptr<cSoundPlayer> playRandom();
  // Stops the sequence that plays; no "onNagSoundComplete" follows.
  void stop();
  // The player's end notice: both clips have played.
  void onComplete();

  // A sequence drawn ahead: its catalogue entries and its clips, loaded.
  struct Drawn {
    kiln::Table direction, nag;
    std::vector<kiln::StreamRef> loaded;
  };

  bool playing = false;
  std::shared_ptr<cSoundPlayer> player;  // the sequence playing or played last
  std::optional<Drawn> next;             // prepared and not yet played

 protected:
  cMethod classMethod(std::string_view name) override;
};

}  // namespace vexmap
