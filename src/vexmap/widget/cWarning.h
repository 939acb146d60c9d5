// cWarning: a road sign carrying a message, over a darkened screen, with "tap anywhere to
// close" beneath it. The user dismisses it with a tap once it has arrived; it then sends its
// close event ("onWarningClosed" unless the caller names another) after it has slid away.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "vexmap/widget/cPopup.h"

namespace vexmap {

class cWarning : public cPopup {
 public:
  static constexpr const char* className = "cWarning";
  static constexpr const char* bgImage = "images/emptysign.png";
  static constexpr double scaleValue = 1.7;  // the picture's scale
  static constexpr double bgTime = 400;      // the veil, ms
  static constexpr double signTime = 400;    // the sign, ms
  static constexpr const char* sound = "audio/traffic/caroops.mp3";
  static constexpr const char* closeText = "tap anywhere to close";
  static constexpr const char* classOnClosedEvent = "onWarningClosed";
  static constexpr double border = 0.1;  // the message keeps this share of the sign's width free
  static constexpr double fontsize = 32;
  // The message's centre below the picture's, as a share of the picture's height: the sign's
  // warning triangle takes its top.
  static constexpr double messageDrop = 0.11;
  // Kept clear above and below the sign with its caption: the screens' rows of buttons.
  static constexpr double buttonRows = 100;

  // Shows a new warning above everything. An event name replaces the close event's name for
  // this popup, and the listener, when given with it, is registered for it.
  static std::shared_ptr<cWarning> show(const std::string& text,
                                        const std::optional<std::string>& eventName = std::nullopt,
                                        const std::optional<cListener>& listener = std::nullopt);

  cWarning() : cPopup("warning", true) {}
};

}  // namespace vexmap
