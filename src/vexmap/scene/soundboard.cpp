#include "vexmap/scene/soundboard.h"

#include <algorithm>
#include <cmath>

#include "vexmap/lib/cAds.h"
#include "vexmap/lib/cAnalytics.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/utility.h"
#include "vexmap/obj/cCaptions.h"
#include "vexmap/obj/cNagData.h"
#include "vexmap/obj/cNaggerSounds.h"
#include "vexmap/obj/cSoundSwitch.h"

namespace vexmap {
namespace {

// A whole column needs a tile, the gap after it and a margin at each side.
constexpr double kColumnWidth = cSoundboardScene::tileSize + cSoundboardScene::spacing;
constexpr double kNarrowest = 2 * cSoundboardScene::spacing + kColumnWidth;

}  // namespace

cSoundboardScene::Layout cSoundboardScene::layoutFor(double screenWidth) {
  int columns = static_cast<int>(std::floor((screenWidth - 2 * spacing) / kColumnWidth));
  if (columns >= 1) return {columns, 1};
  // Rather than no column at all: one, shrunk with its margins to the screen.
  return {1, screenWidth > 0 ? screenWidth / kNarrowest : 1};
}

std::shared_ptr<cSoundboardScene> cSoundboardScene::load() {
  auto scene = std::make_shared<cSoundboardScene>();
  cCards::createScene(scene);
  return scene;
}

cMethod cSoundboardScene::classMethod(std::string_view name) {
  static const cMethodTable<cSoundboardScene> table{
      {"createScene", &cSoundboardScene::createScene},
      {"createView", &cSoundboardScene::createView},
      {"enterScene", &cSoundboardScene::enterScene},
      {"exitScene", &cSoundboardScene::exitScene},
      {"destroyScene", &cSoundboardScene::destroyScene},
      {"tap", &cSoundboardScene::tap},
      {"onButtonPress", &cSoundboardScene::onButtonPress},
      {"onFinishedAnim", &cSoundboardScene::onFinishedAnim},
      {"onStopPress", &cSoundboardScene::onStopPress},
  };
  return table.bind(*this, name);
}

void cSoundboardScene::createView() {
  const cScreen& screen = utility::Screen();
  background = ccBackground::create(Background_portrait, Background_landscape);

  backButton = cButtonWidget::create(backImage);
  backButton->eventName = "onButtonPress";
  backButton->addListener("onButtonPress", shared_from_this());
  backButton->setId("back");
  backButton->setReferencePoint(kiln::ReferencePoint::BottomCenter);
  backButton->setPosition(screen.Centre.x, screen.y + screen.h - buttonMargin);

  // The grey bottom band frames the button with a margin above and below it.
  double band = backButton->height() + 2 * buttonMargin;
  prv_buildList(band);
  prv_addSoundControls(band);

  view->insert(background);
  view->insert(scroller);
  view->insert(caption);
  view->insert(backButton);
  view->insert(stopButton);
  view->insert(soundSwitch);
}

void cSoundboardScene::prv_addSoundControls(double bandHeight) {
  const cScreen& screen = utility::Screen();
  const double bottom = screen.y + screen.h - buttonMargin;
  stopButton = cButtonWidget::create(stopImage);
  stopButton->eventName = "onStopPress";
  // The press is the stop: reported as soon as the button has shown it is pressed.
  stopButton->delay = 0;
  stopButton->addListener("onStopPress", shared_from_this());
  stopButton->setId("stop");
  // In the band left of Back, a margin from each: smaller where that is narrower than it.
  double room = screen.Centre.x - backButton->width() / 2 - screen.x - 2 * captionMargin;
  double fit = std::clamp(room / stopButton->width(), 0.1, 1.0);
  stopButton->setScale(fit, fit);
  stopButton->setReferencePoint(kiln::ReferencePoint::BottomLeft);
  stopButton->setPosition(screen.x + captionMargin, bottom);

  soundSwitch = cSoundSwitch::create();
  // As tall as Back, inside the band.
  double scale = (bandHeight - 2 * buttonMargin) / soundSwitch->height();
  soundSwitch->setScale(scale, scale);
  soundSwitch->setReferencePoint(kiln::ReferencePoint::BottomRight);
  soundSwitch->setPosition(screen.x + screen.w - captionMargin, bottom);

  caption = cCaptionStrip::create(screen.w - 2 * captionMargin);
  std::weak_ptr<cSoundboardScene> weak = shared_from_this();
  caption->place = [weak](cCaptionStrip& strip) {
    if (auto self = weak.lock()) self->prv_placeCaption(strip);
  };
}

void cSoundboardScene::prv_placeCaption(cCaptionStrip& strip) const {
  const cScreen& screen = utility::Screen();
  double listTop = screen.y;
  double listBottom = screen.y + screen.h - (scroller ? scroller->botMargin : 0);
  // A tile swells about its middle: the strip takes the other half of the list.
  bool tileHigh = false;
  if (auto tile = playingTile.lock()) {
    kiln::Bounds b = tile->contentBounds();
    tileHigh = (b.yMin + b.yMax) / 2 < (listTop + listBottom) / 2;
  }
  double x = screen.x + captionMargin;
  strip.setPosition(
      x, tileHigh ? listBottom - captionMargin - strip.height() : listTop + captionMargin);
}

void cSoundboardScene::prv_buildList(double bottomMargin) {
  scroller = cScroller::create(0, bottomMargin, bandColour, listPeriod, listStep);
  scroller->blankHeight = spacing;
  spritegen = cSpriteGenerator::create(sheetImage, tileSize, tileSize, tileCount);

  Layout layout = layoutFor(utility::Screen().w);
  std::weak_ptr<cReceiver> self = weak_from_this();
  auto tapListener = cLibEvents::makeWeakEventClosure(self, "tap").touch();
  kiln::GroupRef row;
  for (int n = 1; n <= tileCount; ++n) {
    if (!row) row = std::make_shared<kiln::Group>();
    int column = static_cast<int>(row->numChildren());
    auto tile = spritegen->getSprite(n);
    tile->fields().set("index", n);
    tile->setId("tile" + std::to_string(n));
    tile->addEventListener("tap", tapListener);
    // Centred, so that the tile's animation swells and turns it about its middle.
    row->insert(tile);
    tile->setReferencePoint(kiln::ReferencePoint::Center);
    tile->setPosition(column * kColumnWidth + tileSize / 2.0, tileSize / 2.0);
    if (column + 1 == layout.columns || n == tileCount) {
      row->setScale(layout.scale, layout.scale);
      scroller->insert_item(row, cScroller::c);
      row = nullptr;
    }
  }
  scroller->insert_blank(endGap);
  // The window is full from the first moment.
  scroller->moveUp(scroller->itemGroupHeight);
  scroller->start();
}

void cSoundboardScene::enterScene() {
  background->resume();
  scroller->start();
  keys_.take(shared_from_this());
  cCaptions::attach(caption);
}

void cSoundboardScene::exitScene() {
  // A tile whose nag has not begun when the screen is left never begins it on another screen.
  // One that plays goes on (the back key leaves it playing), and holds the next visit's taps.
  if (anim8or && !anim8or->completed() && !anim8or->soundStarted()) {
    anim8or->cancel();
    anim8or = nullptr;
  }
  inTap = false;
  background->pause();
  scroller->stop();
  keys_.release();
  cCaptions::detach(caption);
}

void cSoundboardScene::destroyScene() {
  // The view goes with the purge; an animation still running holds its own tile.
  background = nullptr;
  scroller = nullptr;
  spritegen = nullptr;
  backButton = nullptr;
  stopButton = nullptr;
  soundSwitch = nullptr;
  caption = nullptr;
}

bool cSoundboardScene::tap(const kiln::Table& event) {
  cDebug::print(DEBUG__DEBUG, "tapped");
  // One nag at a time: a nag left playing by the back key still plays on a later visit, and
  // the main screen's nag plays on behind another screen.
  if (inTap || (anim8or && !anim8or->completed()) || cNaggerSounds::get()->playing) return false;
  auto tile = event.get("target").as<kiln::DisplayObject>();
  if (!tile) cDebug::throw_("soundboard: a tap without its tile");
  int index = static_cast<int>(tile->fields().get("index").asNumber());
  // Checked before anything changes, so that a catalogue without this tile's nag leaves the
  // screen as it was.
  if (!cNagData::frame_nags().contains(index))
    cDebug::throw_("soundboard: the catalogue has no nag for tile", index);
  if (cAds::yesNoFullScreenAd()) {
    cCards::gotoScene("ad");
    return false;
  }
  inTap = true;
  scroller->stop();
  scroller->enabled = false;
  prv_playNag(tile, index);
  return false;
}

void cSoundboardScene::prv_playNag(const kiln::DisplayObjectRef& tile, int index) {
  const kiln::Table& nag = cNagData::frame_nags().at(index);
  cNagData::doAnalytics(nag);
  std::string name = nag.get("name").asText();
  cDebug::print(DEBUG__DEBUG, "sound:", name);
  std::string sound = cNagData::nagFolder() + name;

  anim8or = cAnimator::create();
  anim8or->add(tile, {.xScale = 0.8, .yScale = 0.8, .time = tileStepTime},
               cAnimOptions{.wait = true});
  anim8or->add(tile, {.xScale = 2, .yScale = 2, .alpha = 0.8, .rotation = 45, .time = tileStepTime},
               cAnimOptions{.waitSFX = true, .sfx = sound});
  anim8or->add(tile, {.xScale = 1, .yScale = 1, .alpha = 1, .rotation = 0, .time = tileStepTime},
               cAnimOptions{});
  playingTile = tile;
  anim8or->eventName = std::string("onFinishedAnim");
  anim8or->addListener("onFinishedAnim", shared_from_this());
  anim8or->go();
}

void cSoundboardScene::onFinishedAnim(const kiln::Table&) {
  // The animation of an earlier visit may end after a tile of this one was tapped: that
  // completion is not this animation's and must not release it.
  if (anim8or && !anim8or->completed()) return;
  anim8or = nullptr;
  inTap = false;
  // Without a view (the scene was left) there is no list to start again.
  if (!scroller) return;
  scroller->enabled = true;
  scroller->start();
}

// Opened first (the development start path, or a developer's start screen after the splash),
// the soundboard has no screen to return to: back leads to the main screen instead.
bool cSoundboardScene::prv_canReturn() {
  const auto& history = cCards::history();
  if (history.size() < 2) return false;
  auto previous = cCards::getScene(history[history.size() - 2]);
  return previous && !previous->showOnce;
}

void cSoundboardScene::prv_goBack() {
  // A back reported after the screen was left (the key and the button's press, both for one
  // back) is the same back: already done.
  if (cCards::getCurrentSceneName() != sceneName) return;
  if (prv_canReturn()) {
    cCards::goBack(utility::randomGotoEffect(), 300);
  } else {
    cCards::gotoScene("main", utility::randomGotoEffect(), 300);
  }
}

void cSoundboardScene::onButtonPress(const kiln::Table&) {
  prv_goBack();
  // A back taken as part of a change already under way leaves this screen showing, and its
  // nag playing, as where there is nowhere to go back to.
  if (cCards::getCurrentSceneName() == sceneName) return;
  if (!anim8or) return;
  // Silenced, the animation never ends: nothing is left to wait for.
  anim8or->cancel();
  anim8or = nullptr;
}

void cSoundboardScene::prv_stopNag() {
  if (!anim8or || anim8or->completed()) return;  // nothing plays
  auto tile = playingTile.lock();
  if (tile) {
    int index = static_cast<int>(tile->fields().get("index").asNumber());
    if (auto nag = cNagData::frame_nags().find(index); nag != cNagData::frame_nags().end())
      cAnalytics::logEvent("stopped Nag:" + nag->second.get("name").asText());
  }
  // Silenced, the animation never ends: the board is freed here instead.
  anim8or->cancel();
  anim8or = nullptr;
  playingTile.reset();
  inTap = false;
  if (tile) {
    kiln::Engine::current().transitions().cancelAll(tile.get());
    tile->setScale(1, 1);
    tile->setAlpha(1);
    tile->setRotation(0);
  }
  if (!scroller) return;
  scroller->enabled = true;
  scroller->start();
}

void cSoundboardScene::onStopPress(const kiln::Table&) {
  // A press reported after the screen was left stops nothing there.
  if (cCards::getCurrentSceneName() != sceneName) return;
  prv_stopNag();
}

bool cSoundboardScene::key(const kiln::KeyEvent& event) {
  if (event.keyName == "space") {
    if (event.phase == "down") prv_stopNag();
    return true;
  }
  // The press leaves. Its release is handled and does no more: the release of a back pressed
  // on the screen before comes here once this screen shows, and must not leave it again.
  if (event.phase == "down") prv_goBack();
  return true;
}

}  // namespace vexmap
