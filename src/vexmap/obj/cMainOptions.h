// cMainOptions: the main screen's options overlay. A dark veil fades in over the screen and
// three large option buttons drop into place one after another with a whoosh (the soundboard,
// the social screen, About), with a back button in the bottom-right corner and, in the
// bottom-left one, the reduce-motion switch with the captions switch above it. Closing lifts the
// buttons away in reverse order with a chink and fades the veil out. The veil grows from the centre
// as it fades in, and shrinks back as it fades out, unless motion is reduced: then it only fades,
// at full size.
//
// One global object. It forwards the ends of its two animations ("onOptionsOpened",
// "onOptionsClosed"), the pressed option ("onPressOption", whose `target` is the button; its
// field `scene` names the screen) and the back button ("onPressOptionsBack") to its listener,
// the main scene.
#pragma once

#include <memory>
#include <string>

#include "kiln/display/group.h"
#include "kiln/display/shapes.h"
#include "kiln/display/text.h"
#include "vexmap/lib/cLibEvents.h"
#include "vexmap/widget/cButtonWidget.h"

namespace vexmap {

class cMainOptions : public cEventSource,
                     public cReceiver,
                     public std::enable_shared_from_this<cMainOptions> {
 public:
  static constexpr const char* kClassName = "cMainOptions";

  struct Option {
    const char* scene;
    const char* image;
  };
  static constexpr Option sounds{"soundboard", "images/options/sounds.png"};
  static constexpr Option facebook{"social", "images/options/facebook.png"};
  static constexpr Option info{"about", "images/options/info.png"};
  static constexpr const char* backimg = "images/options/back.png";
  struct Sfx {
    const char* land;
    const char* lift;
  };
  static constexpr Sfx sfx{"audio/effect/whoosh.mp3", "audio/effect/chink.mp3"};
  static constexpr double dropscale = 5;
  static constexpr double landscale = 1;
  static constexpr double speed = 200;
  static constexpr double gap = -5;
  static constexpr double veilAlpha = 0.6;  // of the veil, and of the shade over the banner
  // The reduce-motion switch, in the bottom-left corner across from back.
  struct Motion {
    static constexpr double width = 170;
    static constexpr double height = 56;
    static constexpr double margin = 20;
    static constexpr const char* label = "REDUCE MOTION";
  };
  // The captions switch, the same size, above it.
  static constexpr const char* captionsLabel = "CAPTIONS";

  // The one overlay of the app.
  static const std::shared_ptr<cMainOptions>& get();

  // The display objects of the overlay being shown.
  struct Objects {
    std::shared_ptr<kiln::Rect> overlay;
    std::shared_ptr<cButtonWidget> back, sounds, facebook, about;
    kiln::GroupRef motion;                    // the reduce-motion switch ("optMotion")
    std::shared_ptr<kiln::Text> motionState;  // its "ON" or "OFF"
    kiln::GroupRef captions;                  // the captions switch ("optCaptions")
    std::shared_ptr<kiln::Text> captionsState;
  };

  // Builds a fresh overlay: the veil, the three options and the back button on top.
  kiln::GroupRef buildOverlay();
  // The opening animation; throws "options allready open" when open.
  void show();
  // The closing animation; throws "options not open" when not open.
  void hide();

  bool isOpen = false;
  // The switches answer taps from the moment the options have landed until they lift.
  bool motionLive = false;
  Objects objects;

  // A tap on the switch: flips the reduce-motion setting, which is kept at once.
  void onToggleMotion();
  // A tap on the captions switch: flips captions on or off, kept at once.
  void onToggleCaptions();

  void onPressOption(const kiln::Table& event);
  void onPressOptionsBack(const kiln::Table& event);
  void onOptionsOpened(const kiln::Table& event);
  void onOptionsClosed(const kiln::Table& event);

  std::string className() const override { return kClassName; }

 protected:
  cMethod classMethod(std::string_view name) override;

 private:
  // A switch of the bottom-left corner: a label over its state, `row` switches up from the
  // bottom.
  kiln::GroupRef makeSwitch(const char* label, const char* id, int row,
                            std::shared_ptr<kiln::Text>& state, void (cMainOptions::*onTap)());
  void showMotionState();
  void showCaptionsState();
  std::shared_ptr<cButtonWidget> makeButton(const char* image, const char* eventName,
                                            const char* id);
};

}  // namespace vexmap
