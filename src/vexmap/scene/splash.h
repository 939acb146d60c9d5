// The splash scene ("splash"), the first screen on a device: the title fades in to a horn, a
// loading indicator blinks, and after a wait a touch (or a time-out) fades the title out and
// hands over to "main". Registering it runs the start-up's loading of everything.
//
// Times, with F the end of the fade-in: the fade-in takes 1500 ms; touches count from F + 2000;
// without one the fade-out starts at F + 4000; the fade-out takes 1500 ms. So "main" comes 7 s
// after entry, or 5 s after it with a touch at the earliest moment.
#pragma once

#include <memory>
#include <string>

#include "kiln/core/scheduler.h"
#include "kiln/display/image.h"
#include "vexmap/lib/cCards.h"
#include "vexmap/lib/cFader.h"

namespace vexmap {

class cSplashScene : public cScene, public std::enable_shared_from_this<cSplashScene> {
 public:
  static constexpr const char* Splash_img = "images/titles/splash.jpg";
  static constexpr const char* Loading_img = "images/loading.jpg";
  static constexpr const char* Splash_sound = "audio/traffic/honk.mp3";
  static constexpr double Splash_time = 1500;
  static constexpr double Splash_wait = 2000;
  static constexpr double Splash_timeout = 4000;
  static constexpr double moFadeInterval = 200;

  cSplashScene() {
    sceneName = "splash";
    showOnce = true;  // at start; the app never goes back to it
  }

  // Registers the scene with the scene manager (which runs its createScene).
  static std::shared_ptr<cSplashScene> load();

  void createScene();
  void createView();
  void onfinishedFadeIn();
  void onfinishedWait();
  void onTimeout();
  bool onTouchImg();
  void onfinishedFadeOut();

  // Where the fade-out hands over (a developer's --start may name another screen).
  std::string nextScene = "main";
  kiln::TimerId Timeout_timer = 0;
  std::shared_ptr<kiln::Image> splashImage;
  std::shared_ptr<kiln::Image> LoadingImg;
  std::shared_ptr<cFader> fader;

 protected:
  cMethod classMethod(std::string_view name) override;

 private:
  cClosure closure(const char* method);
  bool fadingOut_ = false;
};

}  // namespace vexmap
