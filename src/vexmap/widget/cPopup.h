// cPopup: what the three popups share. A popup is a group of its own in the stage's popups
// layer, above every scene and advert and above the popups shown before it. It darkens the
// screen with a veil, slides its sign (a picture with what stands on it) up from below the
// screen, and swallows every touch and tap, so that nothing underneath reacts: an invisible
// catcher covers the whole screen while the veil is still small.
//
// The newest popup carries the automation id "popup"; when it goes, the one below takes it.
// Each popup traces "popup.show" when shown and "popup.close" when taken off the display.
//
// Warning and thanks close on the first tap after their sign has arrived: the sign slides
// away, the veil fades, and the popup sends its `onClosedEvent` and leaves the display. Taps
// while it slides in or out do nothing.
//
// A popup belongs to the screen that showed it: when that screen is left, the screen dismisses
// it, and it goes at once rather than floating over the next screen.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kiln/display/group.h"
#include "kiln/display/image.h"
#include "kiln/display/shapes.h"
#include "vexmap/lib/cAnimator.h"
#include "vexmap/lib/cLibEvents.h"

namespace vexmap {

class cPopup : public kiln::Group, public cEventSource, public cReceiver {
 public:
  static constexpr const char* automationId = "popup";
  static constexpr double veilAlpha = 0.6;
  static constexpr double closeTime = 400;  // each of the two closing steps, ms
  static constexpr double captionSize = 24;

  struct Objects {
    std::shared_ptr<kiln::Rect> overlay;  // the veil
    kiln::GroupRef sign;                  // the picture and what stands on it
  };
  Objects objects;
  bool inAnim = false;        // sliding in or out: taps do nothing
  std::string onClosedEvent;  // sent at closing (warning and thanks)

  // The stage's popups layer.
  static kiln::GroupRef layer();

  // The tap listener: closes a popup that closes on taps and has arrived. Always handled.
  bool onTap();
  // Takes the popup off the display at once, without its slide, wherever it is in showing or
  // closing; a warning or thanks still sends its close event, once. Nothing once it has gone.
  void dismiss();
  bool isGone() const { return takenAway_; }

 protected:
  // `kind` names the popup in the trace and in its log lines ("warning", ...).
  cPopup(std::string kind, bool closesOnTap);

  // Puts the popup on top of the popups layer with its catcher, veil and sign (its reference
  // point at its centre), listening for touches and taps, and traces "popup.show" with `kind`
  // (and `text` when given). The sign is made first: a popup that failed to build its sign
  // must not be left veiling the screen.
  void prv_open(const kiln::GroupRef& sign, std::optional<std::string> traceText = std::nullopt);
  // The picture of a sign, centred on the origin; one that cannot be loaded stops with
  // "popup: cannot load picture" and the file.
  static std::shared_ptr<kiln::Image> prv_picture(const std::string& file);
  // Puts the caption centred under the picture, one caption height below its bottom edge.
  static void prv_addCaption(kiln::Group& sign, const kiln::DisplayObject& picture,
                             const std::string& text);
  // Names the close event: `eventName` when given (with its listener registered for it, when
  // given too), else `classEventName`, which nobody listens for.
  void prv_setCloseEvent(const std::string& classEventName,
                         const std::optional<std::string>& eventName,
                         const std::optional<cListener>& listener);
  // Appends the slide in: the veil to 60 per cent over the screen over `bgTime` (with `sound`
  // unless empty), then the sign's centre up to the screen's over `signTime`.
  void prv_addSlideIn(cAnimator& anim, double bgTime, double signTime, const std::string& sound);
  // An animator whose completion event, named `eventName`, comes to this popup.
  std::shared_ptr<cAnimator> prv_animator(const char* eventName);
  // Takes the popup off the display and traces "popup.close"; twice is as once.
  void prv_takeAway();
  // The sign's centre when it waits below the screen.
  double prv_belowScreen() const;

  cMethod classMethod(std::string_view name) override;
  std::string className() const override;

 private:
  void prv__onShow();
  void prv__onClose();
  void prv_close();
  // Gives the automation id to the topmost popup of the layer alone.
  static void prv_markTopmost(const kiln::GroupRef& layer);
  void prv_trace(const char* ev) const;

  std::string kind_;
  bool closesOnTap_;
  std::optional<std::string> traceText_;  // the trace lines' `text`
  bool takenAway_ = false;
};

}  // namespace vexmap
