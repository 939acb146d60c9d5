// cNagger: the navigator along the bottom of the main screen. A dashboard whose steering wheel
// stays level however the device is tilted, a nag button and a bonnet-release button, and the
// car that rises over the dropped dashboard.
//
// The nag: a press of the nag button sends "onStartedNag" (always), then, unless a nag is
// already playing, pauses the button, drops the dashboard and raises the car; a random
// direction and nag play while the lamps flash; then the car sinks, the dashboard returns and,
// unless the navigator was paused meanwhile, "onNagComplete" follows.
// The bonnet: a press of the bonnet release raises the car and pulls its release; a closing
// lowers the car again. Every bonnet movement's "onFinishedCarAnim" is passed on.
//
// Pausing stops the nag's sounds (without "onNagComplete"), the lamps and the wheel, and makes
// the car and both buttons ignore presses; a press reported while paused is dropped. Movements
// already under way still finish. One bonnet sequence runs at a time, and no nag starts during
// it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "kiln/display/group.h"
#include "vexmap/lib/cAccelerometer.h"
#include "vexmap/lib/cLibEvents.h"
#include "vexmap/obj/cDodge.h"
#include "vexmap/obj/cNaggerSounds.h"
#include "vexmap/widget/cButtonWidget.h"
#include "vexmap/widget/cObjMaker.h"

namespace vexmap {

class cNagger : public kiln::Group, public cEventSource, public cReceiver {
 public:
  static constexpr const char* className = "cNagger";

  // Settings shared by every navigator.
  static const cObjParts& dash();
  static inline const std::string button = "images/vexmap/button.png";
  struct HoodRelease {
    std::string img;
  };
  static inline const HoodRelease hoodRelease{.img = "images/vexmap/bonnet.png"};
  struct Timings {
    double dashdown;  // ms for the dashboard to drop out of view
    double carup;     // ms for the car to rise to the screen's middle
    double cardown;   // ms for the car to sink to the bottom edge
    double dashup;    // ms for the dashboard to come back
  };
  static inline const Timings timings{.dashdown = 100, .carup = 200, .cardown = 150, .dashup = 200};
  static constexpr double widthPct = 80;  // the car's width, per cent of the screen's
  // Sideways, where the banner, the captions and the sound switch share the short screen.
  static constexpr double sidewaysWidthPct = 70;
  // How far the dashboard drops, and how far below the screen the car starts its rise.
  static constexpr double verticalOffset = 300;

  struct Objects {
    std::shared_ptr<cObjMaker> dash;  // the dashboard, holding the buttons too
    std::shared_ptr<cDodge> car;
    std::shared_ptr<cButtonWidget> button;       // automation id "nagButton"
    std::shared_ptr<cButtonWidget> hoodRelease;  // automation id "hoodRelease"
    double dashY = 0;                            // the dashboard's resting position
  };

  // A navigator, placed for the screen; the car starts sinking out of view at once. The
  // caller inserts it and registers for its events.
  static std::shared_ptr<cNagger> create();

  void pause();
  // Pauses, and a nag whose car is still rising never plays its clips (the options overlay
  // came up over it): the car waits, dark and silent, for the bonnet's closing to lower it.
  void dropNag();
  void resume();
  // Closes the car's bonnet.
  void closeNagger();
  // Drops the dashboard and raises the car, then sends `eventName` to the navigator itself.
  void showCar(const std::string& eventName);
  // Sinks the car out of view and brings the dashboard back.
  void hideCar();
  // Where the risen car's centre stands: the screen's middle, or sideways the middle of the
  // screen below the banner's strip, which it leaves clear.
  static double raisedY();

  void onNagRequest();
  void onHoodReleasePlay();
  void onNagSoundComplete();
  void onHoodRelease();
  void onHoodReleased();
  void onFinishedCarAnim(const kiln::Table& event);

  Objects objs;
  std::shared_ptr<cNaggerSounds> oNagSounds;
  bool playing = false;   // a nag has been accepted and has not ended
  bool rising = false;    // the car is on its way up for the nag's clips
  bool dropped = false;   // the rising nag is not to play
  bool hoodBusy = false;  // a bonnet sequence runs: from the press until the bonnet has shut
  bool paused = false;
  cAccelerometer::HandlerRef accListener;  // the wheel's tilt handler

 protected:
  cMethod classMethod(std::string_view name) override;

 private:
  std::shared_ptr<cNagger> self();
  void prv_buildDash();
  void prv_addButtons();
  // The bottom edge of the screen, in content units.
  static double prv_screenBottom();
  void prv_placeDash();
  void prv_buildCar();
};

}  // namespace vexmap
