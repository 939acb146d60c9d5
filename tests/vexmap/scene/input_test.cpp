// The text input scene on the virtual clock, reached from the social screen as a player
// reaches it: the text box on a device, the framed stand-in on the simulator.
#include "vexmap/scene/input.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "kiln/widgets/text_box.h"
#include "social_fixture.h"
#include "vexmap/lib/utility.h"

namespace vexmap {
namespace {

class InputTest : public testing::SocialTest {
 protected:
  std::shared_ptr<kiln::TextBox> box() const {
    return std::dynamic_pointer_cast<kiln::TextBox>(input->native.control);
  }
  // How often the social screen took a text back, at the DEBUG level.
  std::size_t textsHandedBack() const {
    auto lines = messages("DEBUG");
    return std::count_if(lines.begin(), lines.end(),
                         [](const std::string& m) { return m.rfind("text changed: ", 0) == 0; });
  }
};

TEST_F(InputTest, DoneHandsTheBoxTextBackEditedOrNot) {
  struct Case {
    const char* typed;
    const char* expected;
  } cases[] = {
      // The prompt is no text: Done without an edit hands it back, still refused by POST IT!
      {"", cSocialScene::defaultText},
      {"Mind the cyclist!", "Mind the cyclist!"},
      {"!\\nHonk again", "!\nHonk again"},
  };
  startOn(/*simulator=*/false);
  openSocial();
  cDebug::setLevel(DEBUG__DEBUG);
  std::size_t handed = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    setNag(cSocialScene::defaultText);
    editWithDone(c.typed);
    EXPECT_EQ(textsHandedBack(), ++handed);
    EXPECT_EQ(social->text, c.expected);
    EXPECT_EQ(social->inputField->text, c.expected);
    // The box went with the visit, and the keyboard with it.
    EXPECT_FALSE(engine->stage().findById("textBox"));
    EXPECT_FALSE(engine->keyboard().focus());
    EXPECT_FALSE(engine->keyboard().textInputActive());
  }
}

TEST_F(InputTest, TheBackKeyDropsTheEdit) {
  startOn(/*simulator=*/false);
  openSocial();
  setNag("abc");
  cDebug::setLevel(DEBUG__DEBUG);
  script(
      "tap-id nagField\nwait 100\ntap-id textBox\ntype xyz\nkey back\nwait 500\n"
      "expect-scene social\n");
  EXPECT_EQ(social->text, "abc");
  EXPECT_EQ(textsHandedBack(), 0u);
  EXPECT_FALSE(engine->keyboard().textInputActive());
  // The next visit starts again from the text that stands.
  script("tap-id nagField\nwait 100\n");
  ASSERT_TRUE(box());
  EXPECT_EQ(box()->text(), "abc");
}

TEST_F(InputTest, ABackgroundTapHidesTheKeyboardAndTheVisitGoesOn) {
  startOn(/*simulator=*/false);
  openSocial();
  script("tap-id nagField\nwait 100\ntap-id textBox\ntype !\n");
  ASSERT_TRUE(engine->keyboard().textInputActive());
  // Below Done, on the background alone.
  double y = (input->doneButton->contentBounds().yMax + utility::Screen().h) / 2;
  script("tap 240 " + std::to_string(y) + "\nwait 500\nexpect-scene input\n");
  EXPECT_FALSE(engine->keyboard().focus());
  EXPECT_FALSE(engine->keyboard().textInputActive());
  EXPECT_EQ(box()->text(), "!");
  // Typing goes nowhere now; Done still hands back what the box holds.
  EXPECT_NE(kiln::typeKeystrokes(*engine, "more"), "");
  script("tap-id done\nwait 500\nexpect-scene social\n");
  EXPECT_EQ(social->text, "!");
}

// The social screen's prompt opens as the box's greyed placeholder; a nag of the player's own
// opens as text, without the prompt, and Ctrl+A then typing replaces it whole.
TEST_F(InputTest, ThePromptIsAPlaceholderAndANagOfOnesOwnIsText) {
  startOn(/*simulator=*/false);
  openSocial();
  script("tap-id nagField\nwait 100\n");
  ASSERT_TRUE(box());
  EXPECT_EQ(box()->text(), "");
  EXPECT_TRUE(box()->placeholderText().isVisible());
  EXPECT_EQ(box()->placeholderText().text(), cSocialScene::defaultText);
  script("key back\nwait 500\nexpect-scene social\n");

  setNag("Honk twice");
  script("tap-id nagField\nwait 100\n");
  ASSERT_TRUE(box());
  EXPECT_EQ(box()->text(), "Honk twice");
  EXPECT_FALSE(box()->placeholderText().isVisible());
  script("tap-id textBox\ntype \\aBeep\ntap-id done\nwait 500\nexpect-scene social\n");
  EXPECT_EQ(social->text, "Beep");
}

TEST_F(InputTest, TheBackKeyBeforeDonesPressGoesBackOnce) {
  startOn(/*simulator=*/false);
  openSocial();
  // The press comes 300 ms after the tap; the key leaves before it.
  script("tap-id nagField\nwait 100\ntap-id done\nkey back\nwait 500\nexpect-scene social\n");
  EXPECT_EQ(cCards::history().back(), "social");
  EXPECT_EQ(social->text, cSocialScene::defaultText);
}

TEST_F(InputTest, OnTheSimulatorEachDoneMarksTheText) {
  startOn(/*simulator=*/true);
  openSocial();
  setNag("abc");
  editWithDone();
  editWithDone();
  EXPECT_EQ(social->text, "abc-*-*");
  EXPECT_EQ(social->inputField->text, "abc-*-*");
  // The stand-in shows the notice before the text, and a tap beside it only warns.
  script("tap-id nagField\nwait 100\n");
  auto shown = std::dynamic_pointer_cast<cWidgetDecorator>(input->native.control);
  ASSERT_TRUE(shown);
  auto words = std::dynamic_pointer_cast<cMultiLineText>(shown->widget);
  ASSERT_TRUE(words);
  EXPECT_EQ(words->text, std::string(cInputScene::simulatorNotice) + "abc-*-*");
  double y = (input->doneButton->contentBounds().yMax + utility::Screen().h) / 2;
  script("tap 240 " + std::to_string(y) + "\nwait 100\nexpect-scene input\n");
  auto warnings = messages("WARN");
  EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                      "input: the keyboard focus cannot be set on the simulator"),
            warnings.end());
}

// Done below the text area, both on the screen, in either orientation the app starts in.
class InputLayoutTest : public InputTest,
                        public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(InputLayoutTest, DoneStaysOnTheScreen) {
  auto [w, h] = GetParam();
  makeEngine(false, w, h);
  Options options = testing::offlineOptions();
  options.headless = true;
  ASSERT_TRUE(startApp(*engine, options, &error)) << error;
  input = std::dynamic_pointer_cast<cInputScene>(cCards::getScene("input"));
  runTo(kMainAt);
  cCards::gotoScene("input");
  auto area = input->native.control->contentBounds();
  auto done = input->doneButton->contentBounds();
  EXPECT_GE(area.yMin, input->title->contentBounds().yMax);
  EXPECT_GE(done.yMin, area.yMax);
  EXPECT_LE(done.yMax, h);
  EXPECT_EQ(area.width(), w);
  // The whole area where the screen has room for it.
  if (h >= 800) {
    EXPECT_EQ(input->native.maxHeight, 300);
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, InputLayoutTest,
                         ::testing::Values(std::pair{480, 800}, std::pair{800, 480}));

}  // namespace
}  // namespace vexmap
