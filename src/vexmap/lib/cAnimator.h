// cAnimator: a queue of steps, each acting on one display object. A setup step puts properties
// in place at once; a tween step starts a tweened transition, optionally with a sound. A step
// that is waited for holds back the next step until it reports back; the others run alongside
// the steps after them. When the queue is used up the animator sends one completion event.
//
// The in-flight tally is the sum of the serial numbers of launched tween steps that have not
// yet reported back; a waited-for step lets the sequence go on only when it is 0.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kiln/display/display_object.h"
#include "vexmap/lib/cClass.h"
#include "vexmap/lib/cLibEvents.h"
#include "vexmap/lib/cSoundPlayer.h"
#include "vexmap/lib/cStack.h"

namespace vexmap {

// Target values by property; `time` is the tween's duration in ms.
struct cAnimProps {
  std::optional<double> x{}, y{}, xScale{}, yScale{}, alpha{}, rotation{}, width{}, height{};
  std::optional<bool> isVisible{};
  std::optional<double> time{};
};

struct cAnimOptions {
  bool wait = false;     // the sequence waits for this step
  bool waitSFX = false;  // ... and for its sound (implies wait; ignored without a sound)
  bool isSetup = false;  // set the properties at once instead of tweening them
  std::string sfx{};     // sound file started with the tween, or empty
};

class cAnimator;

class cAnimatorItem : public std::enable_shared_from_this<cAnimatorItem> {
 public:
  static constexpr const char* className = "cAnimatorItem";

  cAnimatorItem(const std::shared_ptr<cAnimator>& animator, kiln::DisplayObjectRef obj,
                cAnimProps state, const cAnimOptions& options, int serialNo);

  const kiln::DisplayObjectRef& obj() const { return obj_; }
  const cAnimProps& state() const { return state_; }
  int serialNo() const { return serialNo_; }
  bool wait() const { return wait_; }
  bool waitSFX() const { return waitSFX_; }
  bool isSetup() const { return isSetup_; }

  // Puts every property of the record on the object at once.
  void applyAll() const;
  // Launches the tween step (and its sound); throws "CAI - allready executing" when launched.
  void execute();

 private:
  void prv_execute(const std::shared_ptr<cAnimator>& animator);
  void onComplete();  // the tween has ended
  void onSfxEnd();    // the sound has ended
  void nextItem();    // reports back to the animator

  std::weak_ptr<cAnimator> animator_;  // the animator holds its steps, not the other way
  kiln::DisplayObjectRef obj_;
  cAnimProps state_;
  bool wait_, waitSFX_, isSetup_;
  std::string sfx_;
  // Weak: a playing sound keeps its player alive, and the player's listener holds this step,
  // so a strong hold here would be a cycle that outlives an engine stopped mid-sound.
  std::weak_ptr<cSoundPlayer> sndplayer_;
  int serialNo_;
  bool launched_ = false;
  bool inTransition_ = false;
  bool SFXEnded_ = false;
};

class cAnimator : public cEventSource, public std::enable_shared_from_this<cAnimator> {
 public:
  static constexpr const char* className = "cAnimator";
  // The name of the completion event, for animators that set none of their own.
  static inline const std::string classEventName = "onComplete";

  static std::shared_ptr<cAnimator> create();
  cAnimator() = default;

  cShared<std::string> eventName{classEventName};

  // Appends a step and answers its serial number. No options: throws "no options
  // cAnimator.add called instead of cAnimator:add"; no object: "cAnimator - attempt to add
  // empty object". A record without a time warns once per run and takes the default.
  int add(const kiln::DisplayObjectRef& obj, const cAnimProps& state,
          const std::optional<cAnimOptions>& options);
  // Starts the sequence; without steps logs "no transitions to animate" and does nothing.
  void go();
  // Stops every sound its steps started that still plays. A step waiting for such a sound
  // never reports back, so the sequence then sends no completion event.
  void stopSounds();
  // Ends the sequence where it stands: no further step starts (nor its sound), what plays
  // stops, and no completion event is sent. It then counts as completed.
  void cancel();

  bool completed() const { return completed_; }
  // A step has started its sound.
  bool soundStarted() const { return !players_.empty(); }

 private:
  friend class cAnimatorItem;
  void prv_doNext();
  void prv_notifyComplete();
  void onTransitionComplete(int serialNo);
  void keepPlayer(std::weak_ptr<cSoundPlayer> player) { players_.push_back(std::move(player)); }

  std::unique_ptr<cStack> commands_ = std::make_unique<cStack>(cStackModes::filo);
  bool completed_ = false;
  bool cancelled_ = false;
  int animSerialNo_ = 0;
  int animCounter_ = 0;
  std::shared_ptr<cAnimatorItem> previousItem_;
  std::vector<std::weak_ptr<cSoundPlayer>> players_;  // weak, as a step's player
};

}  // namespace vexmap
