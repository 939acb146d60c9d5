#include "vexmap/scene/about.h"

#include <algorithm>

#include "kiln/display/image.h"
#include "kiln/display/text.h"
#include "kiln/services/services.h"
#include "vexmap/lib/cColours.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/cJson.h"
#include "vexmap/lib/cSettings.h"
#include "vexmap/lib/utility.h"
#include "vexmap/requires/AppGlobals.h"
#include "vexmap/widget/cBitmapFont.h"

namespace vexmap {
namespace {

constexpr double kGoTime = 300;  // ms handed to the scene manager, which ignores it
constexpr const char* kTextColour = "blue";

// The credits' rows from the resource folder; none, with a warning, when the file is missing,
// unreadable or not of the credits' form: the screen then shows an empty list.
kiln::List readCredits() {
  auto path = cJson::pathIn(cJson::Folder::Resources, cAboutScene::creditsFile);
  cJson::FileRead read = cJson::readJson(path.value_or(cAboutScene::creditsFile));
  const kiln::Value& rows = read.value ? (*read.value)["rows"] : kiln::nilValue();
  if (rows.isList()) return rows.asList();
  cDebug::print(DEBUG__WARN, "oAboutScene: no credits: ",
                read.error.empty() ? read.path + " has no list of rows" : read.error);
  return {};
}

// The address that a row's `link` names among the configuration's `link_*` keys.
std::optional<std::string> linkOf(const kiln::Table& row) {
  const kiln::Value& key = row.get("link");
  if (key.isNil()) return std::nullopt;
  std::string name = key.asText();
  std::string url = AppGlobals::get().config.get(name).asText();
  if (name.rfind("link_", 0) == 0 && !url.empty()) return url;
  cDebug::print(DEBUG__WARN, "oAboutScene: no address for the credits' link ", key);
  return std::nullopt;
}

// A heading in the chrome lettering; a heading with characters the lettering lacks is shown
// without them (logged).
kiln::DisplayObjectRef makeHeading(const std::string& text, double spacing, double scale) {
  std::string error, skipped;
  auto heading = kiln::Services::current().textEffects().newText(cAboutScene::headingFont, text,
                                                                 spacing, &error, &skipped);
  if (!heading) cDebug::throw_("oAboutScene: no heading lettering: " + error);
  if (!skipped.empty())
    cDebug::print(DEBUG__WARN, "oAboutScene: the heading ", text, " lacks ", skipped);
  heading->setScale(scale, scale);
  return heading;
}

// A text row in the credits' blue on a pale strip a little wider than the words: blue alone is
// lost on the dark street behind.
kiln::DisplayObjectRef makeTextRow(const std::string& text, double size) {
  auto words =
      std::make_shared<kiln::Text>(text, kiln::TextStyle{.font = "", .size = size, .bold = true});
  words->setColour(cColours::getRGB(kTextColour).toColour());
  const double pad = cAboutScene::Strip::padding * size;
  auto strip = std::make_shared<kiln::Rect>(words->width() + 2 * pad, words->height(), pad);
  strip->setFill(cColours::getRGB(cAboutScene::Strip::colour).toColour());
  strip->setAlpha(cAboutScene::Strip::alpha);
  auto row = std::make_shared<kiln::Group>();
  row->insert(strip);
  row->insert(words);
  return row;
}

kiln::DisplayObjectRef makeNameRow(const kiln::Value& text) {
  if (!DiamondFont()) cDebug::throw_("oAboutScene: the diamond lettering is not built");
  auto name = DiamondFont()->newText(text);
  name->setScale(cAboutScene::Scale::diamond, cAboutScene::Scale::diamond);
  return name;
}

kiln::DisplayObjectRef makePicture(const std::string& file, double scale) {
  auto picture = kiln::loadPicture(file);
  if (!picture) return nullptr;  // logged by the loader
  auto image = std::make_shared<kiln::Image>(picture);
  image->setScale(scale, scale);
  return image;
}

// The width a row may take: the screen's less a margin at either side.
double rowRoom() {
  return utility::Screen().w - 2 * cAboutScene::sideMargin;
}

// How much a row must shrink to fit across the room; 1 when it fits. Rows of a kind share a
// size that most of them fit at, so that only the odd long one is smaller.
double shrinkToFit(const kiln::DisplayObject& row) {
  double width = row.width() * row.xScale();
  return width > rowRoom() ? rowRoom() / width : 1;
}

// The text rows' size on a screen: grows with the screen's short side, up to the largest.
double textSizeFor(const cScreen& screen) {
  double across = std::min(screen.w, screen.h);
  return std::clamp(cAboutScene::textSize * across / cAboutScene::narrowScreen,
                    cAboutScene::textSize, cAboutScene::largestTextSize);
}

std::optional<double> gapSize(const std::string& name) {
  if (name == "section") return cAboutScene::Gaps::section;
  if (name == "big") return cAboutScene::Gaps::big;
  if (name == "large") return cAboutScene::Gaps::large;
  return std::nullopt;
}

// The row's display object; null for a row of an unknown kind or without its text or picture.
kiln::DisplayObjectRef makeRow(const kiln::Table& row) {
  const std::string kind = row.get("kind").asText();
  const kiln::Value& text = row.get("text");
  if (kind == "picture")
    return makePicture(row.get("image").asText(), row.get("scale").asNumber(1));
  if (!text.isText()) return nullptr;
  if (kind == "heading")
    return makeHeading(text.asText(), row.get("spacing").asNumber(0),
                       row.get("scale").asNumber(cAboutScene::Scale::chrome));
  if (kind == "text")
    return makeTextRow(text.asText(), row.get("size").asNumber(textSizeFor(utility::Screen())));
  if (kind == "name") return makeNameRow(text);
  return nullptr;
}

}  // namespace

std::shared_ptr<cAboutScene> cAboutScene::load() {
  auto scene = std::make_shared<cAboutScene>();
  cCards::createScene(scene);
  return scene;
}

cMethod cAboutScene::classMethod(std::string_view name) {
  static const cMethodTable<cAboutScene> table{
      {"createScene", &cAboutScene::createScene},   {"createView", &cAboutScene::createView},
      {"enterScene", &cAboutScene::enterScene},     {"exitScene", &cAboutScene::exitScene},
      {"destroyScene", &cAboutScene::destroyScene}, {"onButtonPress", &cAboutScene::onButtonPress},
      {"onToggle", &cAboutScene::onToggle},
  };
  return table.bind(*this, name);
}

void cAboutScene::createView() {
  cDebug::print(DEBUG__DEBUG, "oAboutScene in createView");
  objs.background = ccBackground::create(Background_portrait, Background_landscape);
  prv_createButtons();
  prv_createScroller(prv_bandHeight());
  objs.signs = cRoadSigns::create();  // already making signs

  // A first run has no choice stored: music off. Anything but true or false counts as that.
  kiln::Value musicOff = cSettings::get(Sound::key, true);
  objs.toggle->toggle(musicOff.isBool() ? musicOff.asBool() : true);

  // The signs tumble behind the credits.
  view->insert(objs.background);
  view->insert(objs.signs);
  view->insert(objs.scroller);
  view->insert(objs.back);
  view->insert(objs.toggle);
}

// The grey bottom band frames Back and the horn switch, the taller of the two with a margin above
// and below it.
double cAboutScene::prv_bandHeight() const {
  return std::max(objs.back->height(), objs.toggle->height()) + 2 * buttonMargin;
}

void cAboutScene::prv_createButtons() {
  const cScreen& screen = utility::Screen();
  objs.back = cButtonWidget::create(button);
  objs.back->eventName = "onButtonPress";
  objs.back->addListener("onButtonPress", shared_from_this());
  objs.back->setId("back");

  objs.toggle = cToggleWidget::createHoriz(toggleImg);
  objs.toggle->addListener("onToggle", shared_from_this());
  objs.toggle->setId("horn");

  // Both stand in the middle of the band, wholly on the screen.
  double bandMiddle = screen.y + screen.h - prv_bandHeight() / 2;
  objs.back->setReferencePoint(kiln::ReferencePoint::Center);
  objs.back->setPosition(screen.Centre.x, bandMiddle);
  objs.toggle->setReferencePoint(kiln::ReferencePoint::CenterRight);
  objs.toggle->setPosition(screen.x + screen.w - hornMargin, bandMiddle);

  // On a narrow screen the two would overlap: Back gives way.
  double hornLeft = objs.toggle->x() - objs.toggle->width();
  double backRight = objs.back->x() + objs.back->width() / 2;
  if (hornLeft - backRight < buttonGap) objs.back->translate(hornLeft - backRight - buttonGap, 0);
}

void cAboutScene::prv_createScroller(double bottomMargin) {
  objs.scroller = cScroller::create(0, bottomMargin, bandColour, listPeriod, listStep);
  // Spacing comes only from the credits' own gaps.
  objs.scroller->blankHeight = 0;
  objs.scroller->sideMargin = sideMargin;
  lor.reset();
  std::optional<double> section;
  for (const kiln::Value& row : readCredits()) prv_insertRow(row.asTable(), section);
  // A list without credits still runs: an empty window.
  if (objs.scroller->rowCount() == 0) objs.scroller->insert_blank(Gaps::large);
  // A finger resting on the credits holds them. With motion reduced they stand still, the
  // window full, and move only when dragged; else they rise from the bottom of an empty window.
  objs.scroller->holdPauses = true;
  if (cSettings::reduceMotion()) {
    objs.scroller->autoScroll = false;
    objs.scroller->moveUp(objs.scroller->itemGroupHeight);
  }
  objs.scroller->start();
}

void cAboutScene::prv_insertRow(const kiln::Table& row, std::optional<double>& section) {
  const std::string kind = row.get("kind").asText();
  if (kind == "gap") {
    auto size = gapSize(row.get("size").asText());
    if (size)
      objs.scroller->insert_blank(*size);
    else
      cDebug::print(DEBUG__WARN, "oAboutScene: a credits gap of no known size: ", row);
    return;
  }
  kiln::DisplayObjectRef object = makeRow(row);
  if (!object) {
    cDebug::print(DEBUG__WARN, "oAboutScene: a credits row left out: ", row);
    return;
  }
  // A people section takes the next side with its first row; other rows say their side or
  // are centred.
  int placement = cScroller::c;
  const kiln::Value& number = row.get("section");
  if (number.isNumber()) {
    if (section != number.asNumber()) lor = leftOrRight();
    section = number.asNumber();
    placement = *lor == Side::left ? cScroller::l : cScroller::r;
  } else {
    std::string side = row.get("side").asText();
    if (side == "left") placement = cScroller::l;
    if (side == "right") placement = cScroller::r;
  }
  double shrink = shrinkToFit(*object);
  object->scaleBy(shrink, shrink);
  objs.scroller->insert_item(object, placement, linkOf(row));
}

cAboutScene::Side cAboutScene::leftOrRight() {
  lor = (!lor || *lor == Side::right) ? Side::left : Side::right;
  return *lor;
}

void cAboutScene::enterScene() {
  if (!objs.toggle->getToggled()) playMusic();
  objs.scroller->start();
  objs.signs->resume();
  objs.background->resume();
  keys_.take(shared_from_this());
}

void cAboutScene::exitScene() {
  stopMusic();
  objs.scroller->stop();
  objs.background->pause();
  keys_.release();
  objs.signs->pause();
}

void cAboutScene::destroyScene() {
  cDebug::print(DEBUG__DEBUG, "oAboutScene in destroyscene");
  // The view, with every sign and row, goes with the purge.
  objs.scroller = nullptr;
  objs.signs = nullptr;
  objs.background = nullptr;
  objs.toggle = nullptr;
  objs.back = nullptr;
}

void cAboutScene::onToggle(const kiln::Table& event) {
  bool musicOff = event.get("toggled").asBool();
  // The music follows the switch first, so that a settings file that cannot be written (an
  // error the log reports) leaves the two in step.
  if (musicOff)
    stopMusic();
  else
    playMusic();
  cSettings::set(Sound::key, musicOff);
  cSettings::commit();
}

void cAboutScene::playMusic() {
  if (objs.music) return;
  objs.music = cSoundPlayer::play({Sound::file}, std::nullopt, /*looped=*/true);
}

void cAboutScene::stopMusic() {
  if (!objs.music) return;
  objs.music->stop();
  objs.music = nullptr;
}

void cAboutScene::onButtonPress(const kiln::Table&) {
  if (!cCards::goBack(utility::randomGotoEffect(), kGoTime))
    cCards::gotoScene("main", utility::randomGotoEffect(), kGoTime);
}

bool cAboutScene::key(const kiln::KeyEvent& event) {
  if (event.keyName != "back") return false;
  if (event.phase == "down") cCards::goBack(utility::randomGotoEffect(), kGoTime);
  return true;
}

}  // namespace vexmap
