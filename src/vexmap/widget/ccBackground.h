// ccBackground: a screen's full-screen picture behind everything else. Each screen has one
// picture composed for the device held upright ("p") and one for it held sideways ("l"); the
// background shows the one that matches the device's orientation, turned by the angle that
// orientation calls for, enlarged until it covers the screen and centred on it.
//
// The screen rectangle stays as it was at start; the picture turns instead, by its angle less
// that of the orientation the app started in (started sideways, the landscape picture shows
// unturned while the device is held as it started). While paused, turns of the device are
// missed; after resume the picture that was current shows again until the next turn.
// Only the picture shown is decoded: the other one is measured, and decoded when a turn shows it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "kiln/device/runtime_events.h"
#include "kiln/display/group.h"
#include "kiln/display/image.h"

namespace kiln {
class Engine;
}

namespace vexmap {

class ccBackground : public kiln::Group {
 public:
  static constexpr const char* className = "ccBackground";

  struct Placement {
    std::string letter;  // "p" or "l"
    double rotation;     // degrees
  };
  // The device orientations that have a picture. Others (a device lying flat) change nothing.
  static const std::map<std::string, Placement, std::less<>> trans;

  // A background showing the portrait picture, listening for turns. A picture that cannot be
  // loaded is logged and left out.
  static std::shared_ptr<ccBackground> create(const std::string& portraitFile,
                                              const std::string& landscapeFile);
  ~ccBackground() override;

  // Stops listening for turns; the current picture stays. Twice is as once.
  void pause();
  // Shows the current picture again and listens for turns, without looking at the device's
  // present orientation. Twice is as once.
  void resume();
  // The orientation handler.
  void orientation(const kiln::OrientationEvent& event);

  std::shared_ptr<kiln::Image> portrait;   // null when its file could not be loaded
  std::shared_ptr<kiln::Image> landscape;  // likewise
  std::shared_ptr<kiln::Image> image;      // the current one of the two
  std::string which = "p";
  bool is_listening = false;

 private:
  std::shared_ptr<kiln::Image> pictureFor(const std::string& letter) const;
  // The angle of `rotation` (degrees, from `trans`) measured from the orientation the app
  // started in, in [0, 360).
  double prv_turnFromStart(double rotation) const;
  // Decodes the current picture (if it is not yet) and makes it visible.
  void prv_show();
  void prv_fit();

  kiln::Engine* engine_ = nullptr;  // where the listener is registered
  std::uint64_t listener_ = 0;
};

}  // namespace vexmap
