// Keys and device turns: what a key press means, and how turning maps the window to content.
#include <gtest/gtest.h>

#include "kiln/backend/sdl/key_names.h"
#include "kiln/backend/sdl/presentation.h"
#include "kiln/backend/sdl/text_keys.h"

namespace kiln {
namespace {

// The same key can mean different things by state. Backspace is "back" until text is being
// entered, when it becomes "backspace", while Escape stays "back" in both states. The left arrow
// tilts alone but turns the device with Ctrl held, and kinds other than Key carry an empty name.
TEST(SdlKeys, KeysMapToTheAppsNames) {
  struct Case {
    SDL_Keycode key;
    Uint16 mod;
    bool textEntry;
    KeyAction::Kind kind;
    const char* name;
  };
  const Case cases[] = {
      {SDLK_ESCAPE, 0, false, KeyAction::Key, "back"},
      {SDLK_ESCAPE, 0, true, KeyAction::Key, "back"},
      {SDLK_BACKSPACE, 0, false, KeyAction::Key, "back"},
      {SDLK_BACKSPACE, 0, true, KeyAction::Key, "backspace"},
      {SDLK_F1, 0, false, KeyAction::Key, "menu"},
      {SDLK_MENU, 0, false, KeyAction::Key, "menu"},
      {SDLK_APPLICATION, 0, false, KeyAction::Key, "menu"},
      {SDLK_a, 0, false, KeyAction::Key, "a"},
      {SDLK_RETURN, 0, false, KeyAction::Key, "return"},
      {SDLK_LEFT, 0, false, KeyAction::TiltLeft, ""},
      {SDLK_LEFT, KMOD_LCTRL, false, KeyAction::TurnAnticlockwise, ""},
      {SDLK_RIGHT, KMOD_RCTRL, false, KeyAction::TurnClockwise, ""},
  };
  for (const auto& c : cases) {
    KeyAction a = keyAction(c.key, c.mod, c.textEntry);
    EXPECT_EQ(a.kind, c.kind) << SDL_GetKeyName(c.key);
    EXPECT_EQ(a.name, c.name) << SDL_GetKeyName(c.key);
  }
}

// SDL keeps a separate modifier bit for the left and the right Ctrl, so Ctrl+A is tried with each:
// a check for one bit alone would miss the other key.
TEST(SdlKeys, CtrlAAndCtrlVAreEditKeysAndPlainLettersAreNot) {
  const struct {
    SDL_Keycode key;
    Uint16 mod;
    TextKey what;
  } cases[] = {
      {SDLK_a, KMOD_LCTRL, TextKey::SelectAll},
      {SDLK_a, KMOD_RCTRL, TextKey::SelectAll},
      {SDLK_a, 0, TextKey::None},
      {SDLK_v, KMOD_LCTRL, TextKey::Paste},
      {SDLK_v, 0, TextKey::None},
      {SDLK_BACKSPACE, 0, TextKey::Backspace},
      {SDLK_KP_ENTER, 0, TextKey::Return},
  };
  for (const auto& c : cases)
    EXPECT_EQ(textKey(c.key, c.mod), c.what) << SDL_GetKeyName(c.key) << " mod " << c.mod;
}

TEST(SdlTurns, CtrlArrowsWalkThroughTheFourOrientations) {
  std::string o = "portrait";
  std::vector<std::string> anticlockwise;
  // Each result is fed back in as the next start, so four anticlockwise steps must end at
  // "portrait" again.
  for (int i = 0; i < 4; ++i) anticlockwise.push_back(o = turnedOrientation(o, true));
  EXPECT_EQ(anticlockwise, (std::vector<std::string>{"landscapeRight", "portraitUpsideDown",
                                                     "landscapeLeft", "portrait"}));
  // One clockwise step from "portrait" gives the third name of the anticlockwise walk, which shows
  // that the two directions undo each other there.
  EXPECT_EQ(turnedOrientation("portrait", false), "landscapeLeft");
  EXPECT_FALSE(quarterTurns("sideways"));
}

TEST(SdlTurns, EachTurnMapsTheContentBoxOntoTheWindow) {
  // Content 100 x 200; where its top-left corner lands, and the window size, per turn.
  struct Case {
    int turns;
    int w, h;
    Point topLeft;
  };
  const Case cases[] = {{0, 100, 200, {0, 0}},
                        {1, 200, 100, {0, 100}},
                        {2, 100, 200, {100, 200}},
                        {3, 200, 100, {200, 0}}};
  for (const auto& c : cases) {
    int w = 0, h = 0;
    // An odd number of quarter turns swaps the sides: 100 x 200 content needs a 200 x 100 window
    // for one or three turns. With the output exactly that size, the scale below is 1.
    Presentation::windowSize(100, 200, c.turns, &w, &h);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    Presentation p{100, 200, c.turns, w, h, {}};
    Point tl = p.contentToOutput().apply(Point{0, 0});
    EXPECT_NEAR(tl.x, c.topLeft.x, 1e-9) << c.turns;
    EXPECT_NEAR(tl.y, c.topLeft.y, 1e-9) << c.turns;
    // The corner alone would not show a wrong scale, so the size of the whole mapped box is
    // compared too.
    Bounds out = p.contentToOutput().apply(Bounds::box(0, 0, 100, 200));
    EXPECT_NEAR(out.width(), w, 1e-9);
    EXPECT_NEAR(out.height(), h, 1e-9);
    // The way back must invert the way out. With one turn, window point (37, 21) is content point
    // (79, 37), which maps out to (37, 21) again. The point lies inside both window shapes, and
    // its unequal coordinates expose swapped axes.
    Point back = p.toContent(37, 21);
    Point again = p.contentToOutput().apply(back);
    EXPECT_NEAR(again.x, 37, 1e-9);
    EXPECT_NEAR(again.y, 21, 1e-9);
  }
  // An output twice the size scales the content to fit.
  Presentation big{100, 200, 0, 200, 400, {}};
  // Both sides give the factor 2 (200 / 100 and 400 / 200), so no margin is left and (50, 100)
  // lands on (100, 200).
  Point c = big.contentToOutput().apply(Point{50, 100});
  EXPECT_NEAR(c.x, 100, 1e-9);
  EXPECT_NEAR(c.y, 200, 1e-9);
}

}  // namespace
}  // namespace kiln
