/*
 * Keeps the run's screen rectangle, shared globals and random generator, and offers helpers for
 * layout, gravity, text, fonts and sprite sheets built on them. load runs once per run: it
 * measures the screen through init, then registers listeners that turn orientation and
 * accelerometer events into physics gravity. The sizing and placing helpers read the stored
 * rectangle rather than the stage, so init must have run before them and again if the visible area
 * changes.
 */
#include "vexmap/lib/utility.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>

#include "kiln/engine.h"
#include "kiln/services/advert.h"
#include "kiln/sheet/sheet.h"
#include "vexmap/requires/run_state.h"

namespace vexmap {
namespace {

// Lives as long as the run. It owns the listener registrations by id, so it cannot be copied: a
// second owner would remove the same ids again.
struct UtilityState {
  bool loaded = false;
  std::vector<std::uint64_t> listeners;  // the gravity listeners, dropped with the run
  cScreen screen;
  kiln::Table globals;
  std::mt19937 generator;

  UtilityState() = default;
  UtilityState(const UtilityState&) = delete;
  UtilityState& operator=(const UtilityState&) = delete;
  ~UtilityState() {
    // The engine may already be gone when the run's state is destroyed.
    if (kiln::Engine::exists())
      for (auto id : listeners) kiln::Engine::current().events().remove(id);
  }
};

UtilityState& state() {
  return runState<UtilityState>();
}

constexpr const char* kSeparators = " \t\n\v\f\r;:,-.";

// The object's size as shown: its own size times its scale.
bool displayedSize(const kiln::DisplayObjectRef& object, double* w, double* h) {
  *w = object->width() * std::fabs(object->xScale());
  *h = object->height() * std::fabs(object->yScale());
  // False for a zero size, which keeps callers from dividing by it.
  return *w > 0 && *h > 0;
}

// Takes y pointing up while the screen's y grows downwards, hence the minus: portrait's (0, -1)
// becomes a pull of +GravityStrength down the screen.
void setGravityFrom(double x, double y) {
  kiln::Engine::current().physics().setGravity(utility::GravityStrength * x,
                                               -utility::GravityStrength * y);
}

}  // namespace

kiln::Table& globals() {
  return state().globals;
}

cScreen& utility::Screen() {
  return state().screen;
}

const std::map<std::string, std::array<double, 2>, std::less<>> utility::OrientationGravity = {
    {"portrait", {0, -1}},
    {"portraitUpsideDown", {0, 1}},
    {"landscapeLeft", {1, 0}},
    {"landscapeRight", {-1, 0}},
};

const std::array<const char*, 20> utility::sceneEffects = {
    "fade",
    "zoomOutIn",
    "zoomOutInFade",
    "zoomInOut",
    "zoomInOutFade",
    "flip",
    "flipFadeOutIn",
    "zoomOutInRotate",
    "zoomOutInFadeRotate",
    "zoomInOutRotate",
    "zoomInOutFadeRotate",
    "fromRight",
    "fromLeft",
    "fromTop",
    "fromBottom",
    "slideLeft",
    "slideRight",
    "slideDown",
    "slideUp",
    "crossFade",
};

void utility::load() {
  auto& s = state();
  if (s.loaded) return;
  // Set before the registrations, so a repeated call cannot add the listeners twice.
  s.loaded = true;
  init();
  auto& events = kiln::Engine::current().events();
  s.listeners.push_back(events.onOrientation([](const kiln::OrientationEvent& e) {
    if (auto g = gravityOnScreen(e.type)) setGravityFrom((*g)[0], (*g)[1]);
  }));
  // In the simulator gravity follows orientation events alone; elsewhere accelerometer readings
  // also set it, and the latest event wins.
  if (!isSimulator()) {
    s.listeners.push_back(events.onAccelerometer(
        [](const kiln::AccelerometerEvent& e) { setGravityFrom(e.xGravity, e.yGravity); }));
  }
}

// With content 320 by 480 and a visible top of -44, y is -44, h is 480 + 88 = 568 and the centre
// stays at -44 + 284 = 240.
const cScreen& utility::init() {
  auto& stage = kiln::Engine::current().stage();
  // The content is centred on the device's screen: on a screen taller (or wider) than the
  // content the origin lies above (or left of) the content's, and as far again lies beyond it.
  const kiln::Bounds& visible = stage.visible();
  Screen().x = visible.xMin;
  Screen().y = visible.yMin;
  Screen().w = stage.width() - 2 * Screen().x;
  Screen().h = stage.height() - 2 * Screen().y;
  Screen().Centre = {Screen().x + Screen().w / 2, Screen().y + Screen().h / 2};
  return Screen();
}

std::optional<std::array<double, 2>> utility::gravityFor(std::string_view orientation) {
  auto it = OrientationGravity.find(orientation);
  if (it == OrientationGravity.end()) return std::nullopt;
  return it->second;
}

std::optional<std::array<double, 2>> utility::gravityOnScreen(std::string_view orientation) {
  // The four turns in order, each a quarter on from the one before: the content stands as the
  // device stood at start, so a turn counts from there (started sideways, a turn back to that
  // same side is straight down).
  static constexpr std::array<std::string_view, 4> kTurns = {
      "portrait", "landscapeLeft", "portraitUpsideDown", "landscapeRight"};
  auto quarter = [](std::string_view o) {
    return std::find(kTurns.begin(), kTurns.end(), o) - kTurns.begin();
  };
  auto to = quarter(orientation);
  // find gives index 4 for a name outside the four turns; the listener then leaves gravity as it
  // was.
  if (to == 4) return std::nullopt;
  auto from = quarter(kiln::Engine::current().events().startOrientation());
  if (from == 4) from = 0;
  // Adding 4 keeps the remainder from going negative. Started in landscapeLeft (1) and turned to
  // portrait (0): (0 - 1 + 4) % 4 = 3, so the pull is that of landscapeRight.
  return gravityFor(kTurns[(to - from + 4) % 4]);
}

// The height comes from the shorter screen side, so it is the same upright and sideways.
double utility::bannerBottom() {
  return Screen().y + std::min(Screen().w, Screen().h) * kiln::AdvertService::kBannerAspect;
}

void utility::moveToScreenCentre(const kiln::DisplayObjectRef& object) {
  object->setReferencePoint(kiln::ReferencePoint::Center);
  object->setPosition(Screen().Centre.x, Screen().Centre.y);
}

// The smaller factor keeps both sides within the ratio, and nothing is ever shrunk. A 100 by 50
// object on a 320 by 480 screen at ratio 1 has factors 3.2 and 9.6; 3.2 makes it 320 by 160.
void utility::FitToScreen(const kiln::DisplayObjectRef& object, double ratio) {
  double w = 0, h = 0;
  if (!displayedSize(object, &w, &h)) return;  // nothing to enlarge
  double factor = std::min(Screen().w * ratio / w, Screen().h * ratio / h);
  if (factor > 1) object->scaleBy(factor, factor);
}

// The larger factor makes the object cover the screen in both directions: the same 100 by 50
// object takes 9.6 and becomes 960 by 480, overflowing sideways.
void utility::ScaleToScreen(const kiln::DisplayObjectRef& object, double ratio) {
  double w = 0, h = 0;
  if (!displayedSize(object, &w, &h)) return;
  double factor = std::max(Screen().w * ratio / w, Screen().h * ratio / h);
  if (factor > 1) object->scaleBy(factor, factor);
}

// This one may also shrink: a width of 640 on a 320 wide screen at ratio 1 gives 0.5.
void utility::scaleWidth(const kiln::DisplayObjectRef& object, double ratio) {
  if (object->width() <= 0) return;  // a scale from a zero width would be infinite
  double factor = Screen().w * ratio / object->width();
  object->scaleBy(factor, factor);
}

// The rectangle is widened by the object's size on the left and top only, which suits a position
// naming the top left corner: an unscaled object is off once wholly past an edge.
bool utility::isOffScreen(const kiln::DisplayObjectRef& object) {
  return !pointInRect(object->x(), object->y(), Screen().x - object->width(),
                      Screen().y - object->height(), Screen().x + Screen().w,
                      Screen().y + Screen().h);
}

bool utility::pointInRect(double x, double y, double left, double top, double right,
                          double bottom) {
  // Strict on all sides: a point on an edge is outside.
  return left < x && x < right && top < y && y < bottom;
}

std::shared_ptr<kiln::Rect> utility::makeOverlay() {
  auto overlay = std::make_shared<kiln::Rect>(100, 100);
  overlay->setFill(kiln::Colour{0, 0, 0, 1});
  overlay->setReferencePoint(kiln::ReferencePoint::Center);
  overlay->setPosition(0, 0);
  return overlay;
}

void utility::removeChildren(const kiln::GroupRef& group) {
  // Takes index 0 until the group is empty, since each removal changes the count and the positions
  // of the rest.
  while (group->numChildren() > 0) {
    kiln::DisplayObjectRef child = group->child(0);  // held: removing drops the group's hold
    child->removeSelf();
  }
}

// Returned by reference, so each draw advances the run's one generator; a copy would repeat its
// numbers.
std::mt19937& utility::random() {
  return state().generator;
}

std::size_t utility::randomIndex(std::size_t count) {
  // An empty list would ask the distribution for 1..0, which is not a valid range.
  if (count == 0) cDebug::throw_("getRandomItem: the list is empty");
  std::uniform_int_distribution<std::size_t> pick(1, count);
  return pick(random()) - 1;
}

kiln::Value utility::getRandomItem(const kiln::List& items) {
  return items.at(randomIndex(items.size()));
}

std::string utility::randomGotoEffect() {
  std::vector<std::string> names(sceneEffects.begin(), sceneEffects.end());
  return getRandomItem(names);
}

// Positions count from 1: "LL" in "Hello" is at 3. An empty sought text is found at 1.
std::optional<std::size_t> utility::FindNoCase(std::string_view text, std::string_view sought) {
  auto lower = [](std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  std::size_t at = lower(text).find(lower(sought));
  if (at == std::string::npos) return std::nullopt;
  return at + 1;
}

// Each separator stays at the end of its piece, so joining the pieces restores the text: "a, b"
// gives "a,", " " and "b". A text ending in a separator yields a last empty piece, and an empty
// text yields one empty piece.
std::vector<std::string> utility::splitString(std::string_view text) {
  cDebug::print(DEBUG__EXTRA_DEBUG, " splitting text: ", std::string(text));
  std::vector<std::string> pieces;
  std::string_view rest = text;
  for (;;) {
    std::size_t at = rest.find_first_of(std::string_view(kSeparators));
    if (at == std::string_view::npos) {
      pieces.emplace_back(rest);
      return pieces;
    }
    std::string piece(rest.substr(0, at + 1));
    rest.remove_prefix(at + 1);
    cDebug::print(DEBUG__EXTRA_DEBUG, " -- ", "LHS=", piece, " RHS=", std::string(rest));
    pieces.push_back(std::move(piece));
  }
}

kiln::Value utility::defaultValue(const kiln::Value& value, const kiln::Value& fallback) {
  return value.isNil() ? fallback : value;
}

bool utility::fileExists(const std::string& path) {
  // The error_code form does not throw on a file system error; the answer is then false.
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

bool utility::isValidFont(const std::optional<std::string>& fontName) {
  if (!fontName) {
    cDebug::print(DEBUG__WARN, "isValidFont: no font name supplied:");
    return false;
  }
  // These names are accepted as they are; any other must name an existing resource file.
  static const char* const nativeFonts[] = {"native.systemFont", "native.systemFontBold"};
  for (const char* native : nativeFonts)
    if (*fontName == native) return true;
  if (!fontName->empty() && fileExists(kiln::Engine::current().device().resourcePath(*fontName)))
    return true;
  cDebug::print(DEBUG__ERROR, "font doesnt exist:", *fontName);
  return false;
}

// The result lies above 0 and up to 360: (0, 1) gives 180, (1, 0) gives 270 and (0, -1) gives 360.
// Zero is folded to 360, so one direction has one value.
double utility::getAngle(double a, double b) {
  double angle = std::atan2(a, b) * 180 / std::numbers::pi + 180;
  if (angle > 360) angle -= 360;
  if (angle <= 0) angle += 360;  // atan2(-0, negative) is -180
  return angle;
}

bool utility::isSimulator() {
  kiln::Table& g = globals();
  // Asked of the device once, then kept in the globals; a value put there earlier takes
  // precedence.
  if (!g.has("isSimulator"))
    g.set("isSimulator", kiln::Engine::current().device().environment() == "simulator");
  return g.get("isSimulator").asBool();
}

std::map<std::string, cSpriteSet> utility::getSpriteSets(const std::string& imageFile,
                                                         const cFrameListModule& module,
                                                         bool prepare) {
  if (imageFile.empty()) cDebug::throw_("no image file");
  if (!module) cDebug::throw_("no sprite data");
  kiln::FrameList frames = module();
  if (frames.frames.empty()) cDebug::throw_("no Spritesheetdata");
  std::string why;
  kiln::PictureRef picture = kiln::loadPicture(imageFile, &why, prepare);
  kiln::SpriteSheetRef sheet =
      picture ? kiln::SpriteSheet::fromFrameList(picture, frames, &why) : nullptr;
  if (!sheet) cDebug::throw_("bad spritesheet");
  std::map<std::string, cSpriteSet> sets;
  // Sheet frames count from 1. The entries share the sheet, and when two frames have the same name
  // the later one stays.
  for (int i = 1; i <= sheet->frameCount(); ++i) sets[sheet->frame(i).name] = {sheet, i};
  return sets;
}

}  // namespace vexmap
