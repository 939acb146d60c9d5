// The text box on the SDL backend, offscreen: SDL's text input follows the keyboard focus,
// typed text, the clipboard's paste and Backspace reach the box and not the app's keys, and the
// box's text is drawn in its colour.
#include <gtest/gtest.h>

#include "../backend/sdl/sdl_fixture.h"
#include "kiln/widgets/text_box.h"

namespace kiln {
namespace {

void pushText(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, text, sizeof e.text.text);
  SDL_PushEvent(&e);
}

void pushKey(SDL_Keycode key, Uint16 mod = 0) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

TEST(SdlTextBox, TypingPastingAndBackspaceReachTheFocusedBoxAndItsTextIsDrawn) {
  testing::SdlEngine sdl(480, 800);
  ASSERT_TRUE(sdl.started()) << sdl.error();
  Engine& engine = sdl.engine();
  const testing::Rgb ink{200, 0, 0};
  TextBoxDef def = defaultTextBoxDef();
  def.width = 480;
  def.height = 300;
  def.size = 30;
  def.textColour = Colour::rgb255(ink.r, ink.g, ink.b);
  auto box = TextBox::create(def);
  box->setPosition(0, 100);
  engine.stage().root()->insert(box);
  std::vector<std::string> keys;
  engine.events().onKey([&](const KeyEvent& k) {
    keys.push_back(k.keyName + ":" + k.phase);
    return true;
  });
  auto inkPixels = [&] {
    auto frame = sdl.frame();
    int n = 0;
    for (int y = 100; y < 400; ++y)
      for (int x = 0; x < 480; ++x) n += testing::pixelAt(frame.get(), x, y).near(ink, 40);
    return n;
  };

  EXPECT_FALSE(SDL_IsTextInputActive());  // off until a box has the focus
  EXPECT_EQ(inkPixels(), 0);
  engine.tap(240, 250);
  EXPECT_TRUE(SDL_IsTextInputActive());
  pushText("Hello");
  ASSERT_EQ(SDL_SetClipboardText(" world\n"), 0) << SDL_GetError();
  pushKey(SDLK_v, KMOD_LCTRL);
  pushKey(SDLK_BACKSPACE);
  pushKey(SDLK_RETURN);
  pushKey(SDLK_ESCAPE);  // the back key is the app's, focus or not
  engine.loop().turn();
  EXPECT_EQ(box->text(), "Hello world\n");
  EXPECT_EQ(keys, (std::vector<std::string>{"back:down", "back:up"}));
  EXPECT_GT(inkPixels(), 100);

  engine.keyboard().clearFocus();
  EXPECT_FALSE(SDL_IsTextInputActive());
  keys.clear();
  pushText("lost");
  pushKey(SDLK_BACKSPACE);  // outside text entry, the back key
  engine.loop().turn();
  EXPECT_EQ(box->text(), "Hello world\n");
  EXPECT_EQ(keys, (std::vector<std::string>{"back:down", "back:up"}));
}

}  // namespace
}  // namespace kiln
