/*
 * Follows a thank-you popup from its arrival to its closing by a tap, and checks what it shows,
 * plays, traces and reports to its listener. The cases depend on order along the clock: a tap
 * counts only once inAnim has fallen, and the closing event comes after the popup has had time to
 * leave.
 */
#include "vexmap/widget/cThanks.h"

#include <gtest/gtest.h>

#include "kiln/display/image.h"
#include "kiln/display/text.h"
#include "popup_fixture.h"

namespace vexmap {
namespace {

class ThanksTest : public testing::PopupTest {};

TEST_F(ThanksTest, ShowsThePictureAndCaptionOnlyAndSoundsAsTheSignLands) {
  std::vector<double> closedAt;
  auto popup =
      cThanks::show("this text is not shown", "onThanked",
                    cListener([&](const kiln::Table&) { closedAt.push_back(engine->now()); }));
  const auto& sign = *popup->objects.sign;
  ASSERT_EQ(sign.numChildren(), 2u);
  EXPECT_TRUE(std::dynamic_pointer_cast<kiln::Image>(sign.child(0)));
  EXPECT_EQ(std::static_pointer_cast<kiln::Text>(sign.child(1))->text(), "tap anywhere to close");
  EXPECT_EQ(popupLines(), (std::vector<std::string>{"popup.show thanks -"}));

  // 799 and 801 bracket the landing at 800, so the sound can come neither with the veil nor late.
  runTo(799);
  EXPECT_TRUE(soundsPlayed().empty());  // the veil is silent
  runTo(801);
  EXPECT_EQ(soundsPlayed(), (std::vector<std::string>{"audio/traffic/beepbeep.mp3"}));
  // Had these taps been accepted, the popup would be leaving by 901 instead of resting at the
  // centre.
  tapCentreAndCorner();  // held in place: still arriving
  EXPECT_TRUE(popup->inAnim);
  runTo(901);
  EXPECT_FALSE(popup->inAnim);
  EXPECT_NEAR(centreY(popup->objects.sign), utility::Screen().Centre.y, 1e-6);
  EXPECT_EQ(linesOf({"displayed"}), (std::vector<std::string>{"displayed thanks"}));

  engine->tap(5, 5);
  // The tap came at 901, which leaves 800 ms for the popup to go.
  runTo(1701);
  EXPECT_TRUE(popup->isRemoved());
  EXPECT_EQ(closedAt.size(), 1u);
  EXPECT_EQ(linesOf({"closed"}), (std::vector<std::string>{"closed thanks"}));
  EXPECT_EQ(popupLines(),
            (std::vector<std::string>{"popup.show thanks -", "popup.close thanks -"}));
  EXPECT_EQ(sceneTaps, 0);
}

TEST_F(ThanksTest, WithoutAnEventNameSendsOnThanksClosedToNobody) {
  auto popup = cThanks::show("");
  EXPECT_EQ(popup->onClosedEvent, "onThanksClosed");
  runTo(901);
  engine->tap(5, 5);
  runTo(1710);
  EXPECT_TRUE(popup->isRemoved());
  // The expected text has to match the logged line exactly, with the event name directly after
  // "was".
  EXPECT_TRUE(contains(messages("WARN"), "no event listeners at all! event wasonThanksClosed"));
}

}  // namespace
}  // namespace vexmap
