/*
 * Drives the popup shown while something is being sent: its entrance, its dots, and the stage id
 * "popup" it yields to a warning and gets back. Each case creates the popup, moves the clock
 * forward with runTo, then reads display objects, traced popup lines and the count of taps that
 * reached the scene. Taps leave it standing, so its end comes from remove().
 */
#include "vexmap/widget/cSending.h"

#include <gtest/gtest.h>

#include "kiln/services/bitmap_text.h"
#include "popup_fixture.h"
#include "vexmap/widget/cWarning.h"

namespace vexmap {
namespace {

using testing::thrown;

class SendingTest : public testing::PopupTest {};

TEST_F(SendingTest, SlidesInWithTheWordAndARowOfDotsRightAlignedUnderIt) {
  const cScreen& screen = utility::Screen();
  auto popup = cSending::create();
  EXPECT_EQ(engine->stage().findById("popup"), popup);
  EXPECT_EQ(popupLines(), (std::vector<std::string>{"popup.show sending -"}));
  runTo(600 + 1);  // veil 400, bubble 200
  EXPECT_NEAR(popup->objects.overlay->alpha(), 0.6, 1e-9);
  EXPECT_NEAR(centreY(popup->objects.sign), screen.Centre.y, 1e-6);
  EXPECT_TRUE(soundsPlayed().empty());

  const auto& sign = *popup->objects.sign;
  ASSERT_EQ(sign.numChildren(), 3u);
  kiln::Bounds bubble = sign.child(0)->contentBounds();
  EXPECT_NEAR(bubble.width(), 0.8 * screen.w, 1e-9);
  auto word = std::dynamic_pointer_cast<kiln::BitmapText>(sign.child(1));
  ASSERT_TRUE(word);
  EXPECT_EQ(word->text(), "SENDING");
  EXPECT_EQ(word->characterSet(), "chrome");
  kiln::Bounds lettering = word->contentBounds();
  // The widths nest: on a screen 480 wide the bubble is 384 and the word 307.2.
  EXPECT_NEAR(lettering.width(), 0.8 * bubble.width(), 1e-6);
  // The sum of two edges is twice the centre, so equal sums mean equal middles.
  EXPECT_NEAR(lettering.xMin + lettering.xMax, bubble.xMin + bubble.xMax, 1e-6);
  EXPECT_LT(lettering.yMin + lettering.yMax, bubble.yMin + bubble.yMax);  // above the middle

  ASSERT_EQ(popup->dotRow->numChildren(), 6u);
  kiln::Bounds row = popup->dotRow->contentBounds();
  EXPECT_NEAR(row.xMax, lettering.xMax, 1e-6);
  EXPECT_NEAR(row.yMin - lettering.yMax, 24, 1e-6);  // one dot height below
  // Six dots of 24 and the five gaps of 10 between them make 194; a gap after the last dot would
  // make it 204.
  EXPECT_NEAR(row.width(), 6 * 24 + 5 * 10, 1e-6);
  EXPECT_LE(row.yMax, bubble.yMax);
}

TEST_F(SendingTest, RemoveDotTakesTheRightmostUntilNoneRemain) {
  auto popup = cSending::create();
  // Both dots are fetched before any removal, because the row can no longer hand them out
  // afterwards.
  auto first = popup->dotRow->child(0);
  auto last = popup->dotRow->child(5);
  popup->removeDot();
  EXPECT_TRUE(last->isRemoved());
  for (int i = 0; i < 5; ++i) popup->removeDot();
  EXPECT_EQ(popup->dotRow->numChildren(), 0u);
  EXPECT_TRUE(first->isRemoved());
  popup->removeDot();  // a seventh does nothing
  EXPECT_EQ(popup->dotRow->numChildren(), 0u);
  EXPECT_EQ(popup->parent(), popups());
}

TEST_F(SendingTest, TapsNeverCloseItOnlyItsOwnerTakesItAway) {
  auto popup = cSending::create();
  // One tap round falls during the entrance, one just after its 600 ms and one long after.
  for (double t : {100.0, 700.0, 5000.0}) {
    runTo(t);
    tapCentreAndCorner();
  }
  EXPECT_EQ(popup->parent(), popups());
  EXPECT_EQ(sceneTaps, 0);

  popup->remove();
  popup->remove();  // twice is as once
  EXPECT_TRUE(popup->isRemoved());
  EXPECT_FALSE(engine->stage().findById("popup"));
  EXPECT_EQ(popupLines(),
            (std::vector<std::string>{"popup.show sending -", "popup.close sending -"}));
  // The clock has not moved since remove(), so the veil must stop taking taps at once.
  engine->tap(5, 5);
  EXPECT_EQ(sceneTaps, 1);
}

TEST_F(SendingTest, AWarningOverItTakesTheIdAndGivesItBackWhenItGoes) {
  auto sending = cSending::create();
  auto warning = cWarning::show("Posting failed");
  EXPECT_EQ(engine->stage().findById("popup"), warning);
  runTo(801);
  engine->tap(5, 5);
  runTo(1602);
  EXPECT_TRUE(warning->isRemoved());
  EXPECT_EQ(engine->stage().findById("popup"), sending);
  EXPECT_EQ(sending->id(), "popup");
}

TEST_F(SendingTest, WithoutTheLetteringItStopsAndLeavesNoVeilBehind) {
  services->textEffects().clear();
  EXPECT_EQ(thrown([] { cSending::create(); }),
            "cSending: no character set is registered as \"chrome\"");
  EXPECT_EQ(popups()->numChildren(), 0u);
}

}  // namespace
}  // namespace vexmap
