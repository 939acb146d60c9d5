// cThanks: a thank-you picture over a darkened screen, with "tap anywhere to close" beneath
// it, dismissed like a warning. Its sound plays as the picture lands. The text given to `show`
// is not displayed: the picture carries the thanks.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "vexmap/widget/cPopup.h"

namespace vexmap {

class cThanks : public cPopup {
 public:
  static constexpr const char* className = "cThanks";
  static constexpr const char* bgImage = "images/thanks.png";
  static constexpr double scaleValue = 0.8;  // fitted to this share of the screen
  static constexpr double bgTime = 400;
  static constexpr double signTime = 400;
  static constexpr double landTime = 100;  // the sign held in place while the sound starts
  static constexpr const char* sound = "audio/traffic/beepbeep.mp3";
  static constexpr const char* closeText = "tap anywhere to close";
  static constexpr const char* classOnClosedEvent = "onThanksClosed";

  static std::shared_ptr<cThanks> show(const std::string& text,
                                       const std::optional<std::string>& eventName = std::nullopt,
                                       const std::optional<cListener>& listener = std::nullopt);

  cThanks() : cPopup("thanks", true) {}
};

}  // namespace vexmap
