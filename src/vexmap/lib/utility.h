// utility: the app's toolbox. The visible screen rectangle, random choices, scaling and
// centring of display objects, sprite sets from a sheet, text helpers, the simulator test, and
// the two listeners that keep the physics gravity in step with the device.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "kiln/core/value.h"
#include "kiln/display/group.h"
#include "kiln/display/shapes.h"
#include "kiln/sheet/sheet.h"
#include "vexmap/lib/cDebug.h"

namespace vexmap {

// The visible screen in content units, computed once at start.
struct cScreen {
  double x = 0, y = 0, w = 0, h = 0;
  struct Point {
    double x = 0, y = 0;
  } Centre;
};

// One frame of a sheet, ready to be shown as a sprite.
struct cSpriteSet {
  kiln::SpriteSheetRef sheet;
  int frame = 1;  // counted from 1
};

// A frame-list module: answers its sheet's frame list.
using cFrameListModule = std::function<kiln::FrameList()>;

// The global record of values shared across the app (the simulator answer is kept here).
kiln::Table& globals();

class utility {
 public:
  // The visible screen of this run (utility::init computes it).
  static cScreen& Screen();
  static constexpr double GravityStrength = 10;
  static const std::map<std::string, std::array<double, 2>, std::less<>> OrientationGravity;
  static const std::array<const char*, 20> sceneEffects;

  // Computes Screen and subscribes the gravity listeners, once per engine.
  static void load();
  static const cScreen& init();

  static void moveToScreenCentre(const kiln::DisplayObjectRef& object);
  // The bottom edge of the banner's strip: it lies along the top from the screen's top-left
  // corner, as wide as the screen held upright.
  static double bannerBottom();
  // Enlarges the object, keeping its proportions, until it fits in ratio x the screen; never
  // shrinks it.
  static void FitToScreen(const kiln::DisplayObjectRef& object, double ratio = 1);
  // Enlarges the object until it covers ratio x the screen; never shrinks it.
  static void ScaleToScreen(const kiln::DisplayObjectRef& object, double ratio = 1);
  // Scales the object so that a fresh one is exactly ratio x the screen wide.
  static void scaleWidth(const kiln::DisplayObjectRef& object, double ratio);
  static bool isOffScreen(const kiln::DisplayObjectRef& object);
  static bool pointInRect(double x, double y, double left, double top, double right, double bottom);
  static std::shared_ptr<kiln::Rect> makeOverlay();
  static void removeChildren(const kiln::GroupRef& group);

  // One item, each with equal chance; an empty list is a programming error.
  template <class T>
  static const T& getRandomItem(const std::vector<T>& items) {
    return items.at(randomIndex(items.size()));
  }
  static kiln::Value getRandomItem(const kiln::List& items);
  static std::string randomGotoEffect();
  // The platform's generator, which the app never seeds: the same run draws the same numbers.
  static std::mt19937& random();

  // Where the lower-cased `sought` first starts in the lower-cased text, counted from 1.
  static std::optional<std::size_t> FindNoCase(std::string_view text, std::string_view sought);
  // Pieces of the text, each but the last ending with one separator (whitespace ; : , - .).
  static std::vector<std::string> splitString(std::string_view text);
  static kiln::Value defaultValue(const kiln::Value& value, const kiln::Value& fallback);
  static bool fileExists(const std::string& path);
  static bool isValidFont(const std::optional<std::string>& fontName);
  // atan2(a, b) in degrees plus 180, in (0, 360].
  static double getAngle(double a, double b);
  static bool isSimulator();

  // One sprite set per frame of the sheet, by the frame's name. The picture is decoded when the
  // first sprite of it is made (`prepare` false: a sheet loaded at start-up) or now.
  static std::map<std::string, cSpriteSet> getSpriteSets(const std::string& imageFile,
                                                         const cFrameListModule& module,
                                                         bool prepare = true);

  // The gravity the listeners set for an orientation, or nothing for an unlisted one.
  static std::optional<std::array<double, 2>> gravityFor(std::string_view orientation);
  // The gravity the physics takes in a device held so: the orientation counted from the one
  // the app started in, as the content is laid out in that one.
  static std::optional<std::array<double, 2>> gravityOnScreen(std::string_view orientation);

 private:
  static std::size_t randomIndex(std::size_t count);
};

}  // namespace vexmap
