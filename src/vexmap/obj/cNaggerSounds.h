// cNaggerSounds: the one global object that plays a random direction and then a random nag,
// drawn afresh from the catalogue each time, and sends "onNagSoundComplete" when both have
// played to the end. One sequence at a time.
#pragma once

#include <memory>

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

  // Starts a sequence and answers its player; answers nothing while one plays. The nag is
  // reported to analytics before the sounds start.
  std::shared_ptr<cSoundPlayer> playRandom();
  // Stops the sequence that plays; no "onNagSoundComplete" follows.
  void stop();
  // The player's end notice: both clips have played.
  void onComplete();

  bool playing = false;
  std::shared_ptr<cSoundPlayer> player;  // the sequence playing or played last

 protected:
  cMethod classMethod(std::string_view name) override;
};

}  // namespace vexmap
