// cToggleWidget: a two-state control drawn from one image that holds two equal pictures, the
// picture at rest (frame 1) and the picture switched on (frame 2). Each tap flips it and sends
// "onToggle" with `toggled`, the new state. The state is which picture shows: the widget is
// toggled exactly when `toggledImage` is visible.
//
// A tap on the widget is its own, paused or not: what lies beneath it (a list's row with a link,
// a tile) never gets it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kiln/display/group.h"
#include "kiln/display/image.h"
#include "vexmap/lib/cLibEvents.h"

namespace vexmap {

class cToggleWidget : public kiln::Group, public cEventSource, public cReceiver {
 public:
  static constexpr const char* className = "cToggleWidget";

  // The two pictures stacked: rest on the top half, toggled on the bottom half.
  static std::shared_ptr<cToggleWidget> create(const std::string& imageFile);
  // The two pictures side by side: rest on the left half, toggled on the right half.
  static std::shared_ptr<cToggleWidget> createHoriz(const std::string& imageFile);

  // Shows the toggled picture for true, the rest picture for false; flips without a state.
  // Sends nothing.
  void toggle(std::optional<bool> state = std::nullopt);
  bool getToggled() const;
  void pause() { paused = true; }
  void resume() { paused = false; }

  // The tap listener: flips and notifies unless paused. Answers true: the tap stops here.
  bool onTap();

  std::shared_ptr<kiln::Sprite> untoggledImg;
  std::shared_ptr<kiln::Sprite> toggledImage;
  bool paused = false;  // while true, taps are ignored

 protected:
  enum class Layout { Stacked, SideBySide };

  // Cuts the image into its two pictures, puts them in the group and listens for taps.
  void prv_build(const std::string& imageFile, Layout layout);
  cMethod classMethod(std::string_view name) override;

  template <class Self>
  std::shared_ptr<Self> self() {
    return std::static_pointer_cast<Self>(shared_from_this());
  }
};

}  // namespace vexmap
