// cSending: a speech bubble saying "SENDING" over a darkened screen, with a row of dots under
// the word that its owner takes away one by one as its work progresses. Taps never close it:
// the owner takes the popup away with `remove` when the work has finished or failed. It sends
// no event.
#pragma once

#include <memory>

#include "vexmap/widget/cPopup.h"

namespace vexmap {

class cSending : public cPopup {
 public:
  static constexpr const char* className = "cSending";
  static constexpr const char* speechImg = "images/speech.png";
  static constexpr double bubbleRatio = 0.8;  // of the screen's width
  static constexpr const char* dotImg = "images/dot.png";
  static constexpr int dots = 6;
  static constexpr double dotgap = 10;      // between one dot and the next
  static constexpr double textRatio = 0.8;  // the word's width, of the bubble's
  static constexpr const char* word = "SENDING";
  static constexpr const char* characterSet = "chrome";
  static constexpr double spacing = -7;
  static constexpr double bgTime = 400;
  static constexpr double signTime = 200;

  // Shows a new sending popup above everything. Stops when the "chrome" lettering is not
  // registered or a picture cannot be loaded.
  static std::shared_ptr<cSending> create();

  // Takes away the rightmost remaining dot; nothing when none remain.
  void removeDot();
  // Takes the popup off the display ("popup.close"); twice is as once.
  void remove() { prv_takeAway(); }

  kiln::GroupRef dotRow;  // the remaining dots, left to right

  cSending() : cPopup("sending", false) {}

 private:
  kiln::GroupRef prv_bubble();
};

}  // namespace vexmap
