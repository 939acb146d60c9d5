// The advert screen ("ad"): a white page with a caption, the advert server's full-screen
// advert over the page but under the caption and SKIP (an advert of the whole screen's size
// must not hide the way out), and a SKIP button that works once a five-second countdown has run
// out. Any hardware key leaves at once. The scene is never purged, so the countdown runs only on
// the first visit.
#pragma once

#include <cstdint>
#include <memory>

#include "kiln/core/scheduler.h"
#include "kiln/device/runtime_events.h"
#include "kiln/widgets/push_button.h"
#include "vexmap/lib/cCards.h"
#include "vexmap/lib/cKeyHold.h"

namespace vexmap {

class cAdScene : public cScene, public std::enable_shared_from_this<cAdScene> {
 public:
  static constexpr const char* captionText = "Some words from our sponsors";
  static constexpr double captionSize = 20;
  static constexpr double captionTop = 40;  // the caption's centre below the screen's top
  static constexpr double buttonWidth = 150;
  static constexpr double buttonHeight = 50;
  static constexpr double labelSize = 30;
  static constexpr double tickMs = 1000;

  int CountdownStart = 5;  // seconds before SKIP works
  int StopWatch = 0;       // seconds still to count; SKIP works at 0 or less
  std::string Caption = "SKIP";
  std::shared_ptr<kiln::PushButton> Button;
  // Where the advert goes: above the page, below the caption and SKIP.
  std::shared_ptr<kiln::Group> AdLayer;

  cAdScene() { sceneName = "ad"; }

  // Registers the scene with the scene manager.
  static std::shared_ptr<cAdScene> load();

  void createScene() {}
  void createView();
  void enterScene();
  void exitScene();
  void destroyScene() {}

  // One second of the countdown.
  void timer();
  // SKIP: on the finger going down, once the countdown is over. Always handled.
  bool onButtonPress(const kiln::PushButtonEvent& event);
  // Any hardware key leaves at once; always handled.
  bool key(const kiln::KeyEvent& event);

 protected:
  cMethod classMethod(std::string_view name) override;

 private:
  cKeyHold keys_;  // while the screen shows
  kiln::TimerId countdown_ = 0;
};

}  // namespace vexmap
