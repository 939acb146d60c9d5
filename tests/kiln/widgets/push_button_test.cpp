// The labelled push button: its phases, its pressed look while held, and a touch that slides off.
#include "kiln/widgets/push_button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../support/headless_engine.h"

namespace kiln {
namespace {

class PushButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = testing::makeHeadlessEngine();
    PushButtonDef def = defaultPushButtonDef();
    def.label = "GO";
    def.onEvent = [this](const PushButtonEvent& e) {
      phases.push_back(e.phase);
      // Taken inside the listener, to show the state the button is in when it reports a phase.
      pressedSeen.push_back(e.target->isPressed());
      return true;
    };
    button = PushButton::create(def);
    // The position is the centre, so the button covers 25 to 175 across and 75 to 125 down.
    button->setPosition(100, 100);
    engine->stage().root()->insert(button);
  }
  std::unique_ptr<Engine> engine;
  std::shared_ptr<PushButton> button;
  std::vector<std::string> phases;
  std::vector<bool> pressedSeen;
};

TEST_F(PushButtonTest, DefaultsAreTheStandardSizeAndLabelSize) {
  EXPECT_DOUBLE_EQ(button->width(), 150);
  EXPECT_DOUBLE_EQ(button->height(), 50);
  EXPECT_DOUBLE_EQ(button->labelText().style().size, 30);
  EXPECT_EQ(button->label(), "GO");
  button->setLabel("STOP");
  EXPECT_EQ(button->labelText().text(), "STOP");
}

TEST_F(PushButtonTest, PhasesFollowTheFingerAndTheLookShowsItHeld) {
  // A touch the system cancels over the button is no release: nothing was pressed for real.
  struct Case {
    double endX;
    const char* end;
    std::vector<std::string> phases;
  } cases[] = {{110, "ended", {"press", "release"}},
               {400, "ended", {"press", "cancelled"}},
               {110, "cancelled", {"press", "cancelled"}}};
  // One button serves every case, so each must leave it at rest for the next.
  for (const auto& c : cases) {
    phases.clear();
    pressedSeen.clear();
    Colour rest = button->box().fill();
    engine->touch("began", 100, 100);
    EXPECT_TRUE(button->isPressed());
    // Comparing red alone is enough to tell the pressed look from the one at rest.
    EXPECT_NE(button->box().fill().r, rest.r);
    engine->touch("moved", c.endX, 100);
    // At 400 the finger is past the right edge at 175, so the button is no longer pressed though
    // the touch goes on.
    EXPECT_EQ(button->isPressed(), c.endX < 175) << c.endX;
    engine->touch(c.end, c.endX, 100);
    EXPECT_FALSE(button->isPressed()) << c.end;
    EXPECT_DOUBLE_EQ(button->box().fill().r, rest.r);
    EXPECT_EQ(phases, c.phases) << c.endX << " " << c.end;
    // The button is already pressed when its listener hears of the press.
    EXPECT_EQ(pressedSeen.front(), true);
  }
}

TEST_F(PushButtonTest, ATouchBesideTheButtonIsNotItsAndAListenerMayDropTheButton) {
  engine->touch("began", 300, 300);
  engine->touch("ended", 300, 300);
  EXPECT_TRUE(phases.empty());
  // The stage and the fixture both let go of the button while it is still calling this listener,
  // so it must not count on being held by either until the call returns.
  button->setListener([this](const PushButtonEvent&) {
    button->removeSelf();
    button.reset();
    return true;
  });
  engine->touch("began", 100, 100);
  EXPECT_FALSE(button);
  engine->touch("ended", 100, 100);  // the rest of the touch goes nowhere, safely
}

}  // namespace
}  // namespace kiln
