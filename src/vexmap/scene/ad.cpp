/*
 * Runs a timed advert screen whose way out by button opens only after a countdown. Methods are
 * looked up by name through classMethod. createView builds the display and arms a one-shot timer,
 * and timer() re-arms it each tick until StopWatch reaches zero, the value onButtonPress tests.
 * enterScene and exitScene pair up the advert and the hold on the keys.
 */
#include "vexmap/scene/ad.h"

#include "kiln/display/shapes.h"
#include "kiln/display/text.h"
#include "kiln/engine.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/cInnerActive.h"
#include "vexmap/lib/utility.h"
#include "vexmap/requires/AppGlobals.h"

namespace vexmap {

std::shared_ptr<cAdScene> cAdScene::load() {
  auto scene = std::make_shared<cAdScene>();
  cCards::createScene(scene);
  return scene;
}

cMethod cAdScene::classMethod(std::string_view name) {
  static const cMethodTable<cAdScene> table{
      {"createScene", &cAdScene::createScene},   {"createView", &cAdScene::createView},
      {"enterScene", &cAdScene::enterScene},     {"exitScene", &cAdScene::exitScene},
      {"destroyScene", &cAdScene::destroyScene}, {"timer", &cAdScene::timer},
  };
  return table.bind(*this, name);
}

void cAdScene::createView() {
  const cScreen& screen = utility::Screen();
  auto page = std::make_shared<kiln::Rect>(screen.w, screen.h);
  page->setFill(kiln::Colour{1, 1, 1, 1});
  page->setPosition(screen.Centre.x, screen.Centre.y);
  view->insert(page);
  // Later inserts lie on top, so this group must go in after the page and before the caption and
  // button.
  AdLayer = std::make_shared<kiln::Group>();
  view->insert(AdLayer);

  auto caption =
      std::make_shared<kiln::Text>(captionText, kiln::TextStyle{.font = "", .size = captionSize});
  caption->setColour(kiln::Colour{0, 0, 0, 1});
  caption->setPosition(screen.Centre.x, screen.y + captionTop);
  view->insert(caption);

  // The scene owns the button and the button owns its handler, so a shared pointer captured there
  // would form a cycle and keep the scene alive.
  std::weak_ptr<cAdScene> self = weak_from_this();
  kiln::PushButtonDef def = kiln::defaultPushButtonDef();
  def.width = buttonWidth;
  def.height = buttonHeight;
  def.label = Caption;
  def.labelSize = labelSize;
  def.onEvent = [self](const kiln::PushButtonEvent& event) {
    auto scene = self.lock();
    return !scene || scene->onButtonPress(event);
  };
  Button = kiln::PushButton::create(std::move(def));
  Button->setId("skip");
  Button->setPosition(screen.Centre.x, screen.y + screen.h - buttonHeight);
  view->insert(Button);

  // From 5, the label stays plain for the first second, then reads "SKIP...4" down to "SKIP...1";
  // the fifth tick restores "SKIP".
  StopWatch = CountdownStart;
  countdown_ = kiln::Engine::current().timers().after(tickMs, [self] {
    if (auto scene = self.lock()) scene->timer();
  });
}

void cAdScene::timer() {
  countdown_ = 0;
  --StopWatch;
  if (StopWatch <= 0) {
    Button->setLabel("SKIP");
    return;
  }
  Button->setLabel(Caption + "..." + std::to_string(StopWatch));
  std::weak_ptr<cAdScene> self = weak_from_this();
  countdown_ = kiln::Engine::current().timers().after(tickMs, [self] {
    if (auto scene = self.lock()) scene->timer();
  });
}

bool cAdScene::onButtonPress(const kiln::PushButtonEvent& event) {
  // The count is tested, not the label, which is also plain before the first tick.
  if (event.phase == "press" && StopWatch <= 0) cCards::goBack("fromTop", 300);
  return true;
}

bool cAdScene::key(const kiln::KeyEvent& event) {
  // One press leaves once: the release would reach the screen gone back to and leave that too.
  if (event.phase == "down") cCards::goBack(utility::randomGotoEffect(), 300);
  return true;
}

void cAdScene::enterScene() {
  cDebug::print(DEBUG__INFO, "enter scene: ad");
  // AdLayer is null until createView has run.
  cInnerActive::showFullScreenAd(AppGlobals::get().InnerActive_APP_ID, AdLayer);
  keys_.take(shared_from_this());
}

// The countdown is not cancelled here, so it goes on after an early exit by key.
void cAdScene::exitScene() {
  cInnerActive::hide();
  keys_.release();
}

}  // namespace vexmap
