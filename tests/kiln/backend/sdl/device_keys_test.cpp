// The keys that stand in for a phone's turns and tilts: what each press tells the engine, the
// tilt's step and bound, gravity in a turned device's axes, and the keys pushed through SDL.
#include "kiln/backend/sdl/device_keys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "sdl_fixture.h"

namespace kiln {
namespace {

double sinDeg(double d) {
  return std::sin(d * std::numbers::pi / 180);
}
double cosDeg(double d) {
  return std::cos(d * std::numbers::pi / 180);
}

void expectGravity(const std::optional<Gravity>& got, Gravity want, const std::string& what) {
  ASSERT_TRUE(got) << what;
  EXPECT_NEAR(got->x, want.x, 1e-9) << what;
  EXPECT_NEAR(got->y, want.y, 1e-9) << what;
  EXPECT_NEAR(got->z, want.z, 1e-9) << what;
}

TEST(DeviceKeys, EachPressTellsTheEngineWhatThePhoneWouldDo) {
  // One device, pressed in turn: each row's calls follow from the rows before it.
  struct Case {
    SDL_Keycode key;
    Uint16 mod;
    bool repeat;
    const char* orientation;  // the device's before the press
    std::optional<std::string> orient;
    std::optional<Gravity> tilt;
  };
  const Case cases[] = {
      {SDLK_LEFT, KMOD_LCTRL, false, "portrait", "landscapeRight", std::nullopt},
      {SDLK_RIGHT, KMOD_RCTRL, false, "portrait", "landscapeLeft", std::nullopt},
      {SDLK_LEFT, KMOD_LCTRL, true, "portrait", std::nullopt, std::nullopt},  // held: once
      {SDLK_RIGHT, 0, false, "portrait", std::nullopt, Gravity{sinDeg(5), -cosDeg(5), 0}},
      {SDLK_RIGHT, 0, true, "portrait", std::nullopt, Gravity{sinDeg(10), -cosDeg(10), 0}},
      {SDLK_LEFT, KMOD_SHIFT, false, "portrait", std::nullopt, Gravity{sinDeg(5), -cosDeg(5), 0}},
      {SDLK_UP, 0, false, "portrait", std::nullopt,
       Gravity{sinDeg(5) * cosDeg(5), -cosDeg(5) * cosDeg(5), -sinDeg(5)}},
      {SDLK_DOWN, 0, false, "portrait", std::nullopt, Gravity{sinDeg(5), -cosDeg(5), 0}},
      // Turned a quarter anticlockwise, the device's right side is up: gravity runs to its left.
      {SDLK_LEFT, 0, false, "landscapeRight", std::nullopt, Gravity{-1, 0, 0}},
      {SDLK_0, KMOD_LCTRL, false, "landscapeRight", "portrait", Gravity{0, -1, 0}},
      {SDLK_0, KMOD_LCTRL, true, "portrait", std::nullopt, std::nullopt},
      {SDLK_KP_0, KMOD_RCTRL, false, "portrait", std::nullopt, Gravity{0, -1, 0}},
      {SDLK_0, 0, false, "portrait", std::nullopt, std::nullopt},  // a plain 0 is a key
      {SDLK_ESCAPE, 0, false, "portrait", std::nullopt, std::nullopt},
  };
  DeviceKeys keys;
  for (const auto& c : cases) {
    std::string what = std::string(SDL_GetKeyName(c.key)) + " mod " + std::to_string(c.mod) +
                       (c.repeat ? " repeated" : "") + " in " + c.orientation;
    DeviceCalls calls = keys.press(keyAction(c.key, c.mod, false).kind, c.repeat, c.orientation);
    EXPECT_EQ(calls.orient, c.orient) << what;
    if (c.tilt)
      expectGravity(calls.tilt, *c.tilt, what);
    else
      EXPECT_FALSE(calls.tilt) << what;
  }
}

TEST(DeviceKeys, TiltStopsAtItsBoundEachWay) {
  DeviceKeys keys;
  const int toBound = static_cast<int>(DeviceKeys::kMaxDegrees / DeviceKeys::kStepDegrees);
  for (auto [more, less, angle] :
       {std::tuple{KeyAction::TiltRight, KeyAction::TiltLeft, &DeviceKeys::roll},
        std::tuple{KeyAction::TiltLeft, KeyAction::TiltRight, &DeviceKeys::roll},
        std::tuple{KeyAction::TiltUp, KeyAction::TiltDown, &DeviceKeys::pitch},
        std::tuple{KeyAction::TiltDown, KeyAction::TiltUp, &DeviceKeys::pitch}}) {
    keys.press(KeyAction::Upright, false, "portrait");
    for (int i = 0; i < toBound - 1; ++i) keys.press(more, true, "portrait");
    double sign = (keys.*angle)() > 0 ? 1 : -1;
    EXPECT_DOUBLE_EQ((keys.*angle)(), sign * (DeviceKeys::kMaxDegrees - DeviceKeys::kStepDegrees));
    keys.press(more, true, "portrait");
    EXPECT_DOUBLE_EQ((keys.*angle)(), sign * DeviceKeys::kMaxDegrees);  // the bound itself
    DeviceCalls past = keys.press(more, true, "portrait");
    EXPECT_DOUBLE_EQ((keys.*angle)(), sign * DeviceKeys::kMaxDegrees);  // and one past it
    ASSERT_TRUE(past.tilt);  // still said: the sensor goes on reading the same
    keys.press(less, false, "portrait");
    EXPECT_DOUBLE_EQ((keys.*angle)(), sign * (DeviceKeys::kMaxDegrees - DeviceKeys::kStepDegrees));
  }
}

TEST(DeviceKeys, GravityIsReadInTheTurnedDevicesAxes) {
  // Held upright in each orientation: the app's physics pulls things the same way for the
  // orientation event and for the sensor.
  struct Case {
    int turns;
    Gravity level, rolled;  // upright; and with its right side (as seen) 30 degrees down
  } cases[] = {
      {0, {0, -1, 0}, {sinDeg(30), -cosDeg(30), 0}},
      {1, {-1, 0, 0}, {-cosDeg(30), -sinDeg(30), 0}},  // landscapeRight
      {2, {0, 1, 0}, {-sinDeg(30), cosDeg(30), 0}},    // portraitUpsideDown
      {3, {1, 0, 0}, {cosDeg(30), sinDeg(30), 0}},     // landscapeLeft
      {-1, {1, 0, 0}, {cosDeg(30), sinDeg(30), 0}},
  };
  for (const auto& c : cases) {
    std::string what = std::to_string(c.turns) + " turns";
    expectGravity(tiltedGravity(0, 0, c.turns), c.level, what);
    expectGravity(tiltedGravity(30, 0, c.turns), c.rolled, what + " rolled");
  }
  EXPECT_EQ(std::signbit(tiltedGravity(0, 0, 1).y), false) << "a level reading has no -0";
}

void pushKey(SDL_Keycode key, Uint16 mod, bool repeat) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.sym = key;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

TEST(DeviceKeys, KeysPushedThroughSdlTurnAndTiltTheDevice) {
  testing::SdlEngine sdl(480, 800);
  ASSERT_TRUE(sdl.started()) << sdl.error();
  Engine& engine = sdl.engine();
  std::vector<std::string> told;
  engine.events().onOrientation([&](const OrientationEvent& e) { told.push_back(e.type); });
  engine.events().onAccelerometer([&](const AccelerometerEvent& e) {
    told.push_back("tilt " + std::to_string(std::lround(e.xGravity * 1000)) + " " +
                   std::to_string(std::lround(e.yGravity * 1000)));
  });
  engine.events().onKey([&](const KeyEvent& e) {
    if (e.phase == "down") told.push_back("key " + e.keyName);
    return false;
  });
  pushKey(SDLK_RIGHT, 0, false);
  pushKey(SDLK_RIGHT, 0, true);  // held: it goes on tilting
  pushKey(SDLK_LEFT, KMOD_LCTRL, false);
  pushKey(SDLK_LEFT, KMOD_LCTRL, true);  // held: turned once
  pushKey(SDLK_ESCAPE, 0, false);
  pushKey(SDLK_ESCAPE, 0, true);  // held: back once
  pushKey(SDLK_0, KMOD_LCTRL, false);
  engine.loop().turn();
  EXPECT_EQ(told, (std::vector<std::string>{"tilt 87 -996", "tilt 174 -985", "landscapeRight",
                                            "key back", "portrait", "tilt 0 -1000"}));
  EXPECT_EQ(engine.events().currentOrientation(), "portrait");
}

}  // namespace
}  // namespace kiln
