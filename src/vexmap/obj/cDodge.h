// cDodge: the car that rises into view while a nag plays and when the bonnet release is pulled.
// It is a picture assembled from the car sheet, with three behaviours of its own: the bonnet
// opens and closes with a short movement and a sound, the indicators and headlights flash on
// two timers, and it can be paused. After every bonnet movement it sends "onFinishedCarAnim"
// with `isOpen` to its listener. Moving the whole car is its owner's work.
//
// Bonnet states (isOpen, opening): closed (false, false) -> releaseHood -> opening (false, true)
// -> open (true, false) -> releaseHood -> closing (true, true) -> closed. releaseHood is ignored
// while a movement it started runs and while paused; close closes at once without those checks.
//
// Flashing: indicators flip every 500 ms, both together; headlights every 300 ms, between the
// dipped pair and the main-beam pair, so exactly one pair is lit. A stop darkens every lamp but
// keeps both phases, so a group whose last tick lit it stays dark at the next start's first tick.
#pragma once

#include <memory>
#include <string>

#include "kiln/core/scheduler.h"
#include "vexmap/lib/cLibEvents.h"
#include "vexmap/widget/cObjMaker.h"

namespace vexmap {

class cDodge : public cObjMaker, public cEventSource, public cReceiver {
 public:
  static constexpr const char* className = "cDodge";

  struct HoodRelease {
    struct {
      std::string open, close;
    } sound;
    double dy;    // the bonnet's lift when it opens; negative is upwards
    double time;  // ms of each bonnet movement
  };
  static const cObjParts& car();
  static inline const HoodRelease hoodRelease{
      .sound = {"audio/effect/hoodopen.mp3", "audio/effect/hoodclose.mp3"}, .dy = -50, .time = 100};
  static inline const std::string animEventName = "onFinishedCarAnim";

  // Flashing of one group of lamps.
  struct Lamps {
    double delay;             // ms between ticks
    int state = 0;            // the phase, 0 or 1
    kiln::TimerId timer = 0;  // the repeating timer while flashing
  };
  // The parts the car works on.
  struct Parts {
    kiln::DisplayObjectRef bonnet, l_ind, r_ind, l_dip, r_dip, l_main, r_main;
    double bonnetY = 0;  // the closed bonnet's position, recorded at every opening
  };

  // Assembles the car. The one car of the app is also kept as constructedObj().
  static std::shared_ptr<cDodge> build();
  static std::shared_ptr<cDodge> constructedObj() { return state().constructedObj_.lock(); }

  void releaseHood();
  void open();
  void close();
  void startFlashing();
  void stopFlashing();
  void lightsOff();
  void pause();
  void resume();

  void onAnimOpened(const kiln::Table& event);
  void onAnimClosed(const kiln::Table& event);
  void onIndicatorTimer();
  void onHeadlightTimer();

  Parts objs;
  Lamps indicators{.delay = 500};
  Lamps headlights{.delay = 300};
  bool isOpen = false;
  bool opening = false;
  bool paused = false;

 protected:
  cMethod classMethod(std::string_view name) override;

 private:
  // The car built last in this run.
  struct State {
    std::weak_ptr<cDodge> constructedObj_;
  };
  static State& state();

  std::shared_ptr<cDodge> self();
  void moveBonnet(double y, const std::string& sound, const char* doneEvent);
  void finishMovement(const kiln::Table& event, bool nowOpen);
  kiln::TimerId startTimer(const Lamps& lamps, const char* handler);
};

}  // namespace vexmap
