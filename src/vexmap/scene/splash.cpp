#include "vexmap/scene/splash.h"

#include "kiln/engine.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/cSoundPlayer.h"
#include "vexmap/lib/utility.h"
#include "vexmap/requires/modules.h"

namespace vexmap {
namespace {

// A picture of the splash; nothing, logged, when it cannot be loaded: the screen goes on
// without it.
std::shared_ptr<kiln::Image> makeImage(const char* file) {
  auto picture = kiln::loadPicture(file);
  if (!picture) {
    cDebug::print(DEBUG__WARN, "splash: cannot load image ", file);
    return nullptr;
  }
  return std::make_shared<kiln::Image>(picture);
}

// The title, or in its place an image without a picture the size of the screen: it shows
// nothing, but fades and takes the touch that moves on as the title would.
std::shared_ptr<kiln::Image> makeTitle(const char* file) {
  if (auto title = makeImage(file)) return title;
  auto standIn = std::make_shared<kiln::Image>(nullptr);
  standIn->setWidth(utility::Screen().w);
  standIn->setHeight(utility::Screen().h);
  return standIn;
}

}  // namespace

std::shared_ptr<cSplashScene> cSplashScene::load() {
  auto scene = std::make_shared<cSplashScene>();
  cCards::createScene(scene);
  return scene;
}

cMethod cSplashScene::classMethod(std::string_view name) {
  static const cMethodTable<cSplashScene> table{
      {"createScene", &cSplashScene::createScene},
      {"createView", &cSplashScene::createView},
      {"onfinishedFadeIn", &cSplashScene::onfinishedFadeIn},
      {"onfinishedWait", &cSplashScene::onfinishedWait},
      {"onTimeout", &cSplashScene::onTimeout},
      {"onTouchImg", &cSplashScene::onTouchImg},
      {"onfinishedFadeOut", &cSplashScene::onfinishedFadeOut},
  };
  return table.bind(*this, name);
}

cClosure cSplashScene::closure(const char* method) {
  // Weak: the scene's own pictures carry these closures, and the scene owns the pictures.
  return cLibEvents::makeWeakEventClosure(weak_from_this(), method);
}

void cSplashScene::createScene() {
  loadEverything();
  setClassValues();
}

void cSplashScene::createView() {
  splashImage = makeTitle(Splash_img);
  view->insert(splashImage);
  utility::moveToScreenCentre(splashImage);
  utility::FitToScreen(splashImage, 0.8);
  splashImage->setAlpha(0);
  // The horn twice in a row; nobody listens for its end, and it is not stopped.
  cSoundPlayer::play({Splash_sound, Splash_sound});
  kiln::Engine::current().transitions().to(
      splashImage, {.to = {.alpha = 1},
                    .time = Splash_time,
                    .delay = 0,
                    .onComplete = closure("onfinishedFadeIn").completion()});
}

void cSplashScene::onfinishedFadeIn() {
  LoadingImg = makeImage(Loading_img);
  if (LoadingImg) {
    fader = cFader::create(LoadingImg, moFadeInterval);
    view->insert(LoadingImg);
    utility::moveToScreenCentre(LoadingImg);
  }
  auto& timers = kiln::Engine::current().timers();
  timers.after(Splash_wait, closure("onfinishedWait").timer());
  Timeout_timer = timers.after(Splash_timeout, closure("onTimeout").timer());
}

void cSplashScene::onfinishedWait() {
  if (fader) fader->stop();
  if (LoadingImg) LoadingImg->removeSelf();
  LoadingImg.reset();
  splashImage->addEventListener("touch", closure("onTouchImg").touch());
}

void cSplashScene::onTimeout() {
  Timeout_timer = 0;
  onTouchImg();
}

bool cSplashScene::onTouchImg() {
  if (fadingOut_) return true;  // the fade-out and the move to "main" happen once
  fadingOut_ = true;
  if (Timeout_timer) kiln::Engine::current().timers().cancel(Timeout_timer);
  Timeout_timer = 0;
  kiln::Engine::current().transitions().to(
      splashImage, {.to = {.alpha = 0},
                    .time = Splash_time,
                    .delay = 0,
                    .onComplete = closure("onfinishedFadeOut").completion()});
  return true;
}

void cSplashScene::onfinishedFadeOut() {
  cCards::gotoScene(nextScene);
}

}  // namespace vexmap
