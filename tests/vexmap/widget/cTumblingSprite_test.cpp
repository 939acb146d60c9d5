// One tumbling sign: where and how it starts, its removal once off the screen, and its taps.
#include "vexmap/widget/cTumblingSprite.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app_fixture.h"
#include "vexmap/widget/cSpriteTumber.h"

namespace vexmap::testing {
namespace {

constexpr const char* kSigns = "images/signs.png";

class TumblingSpriteTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    copyAssets({kSigns});
    startLog(DEBUG__INFO);
    utility::load();
    engine->physics().setGravity(0, 10);
    engine->physics().start();
    // A tumbler that makes no signs of its own: the test makes them.
    owner = cSpriteTumber::create(kSigns, 85, 85, 44, 0);
    engine->stage().root()->insert(owner);
  }
  void TearDown() override {
    owner.reset();
    AppTest::TearDown();
  }
  std::shared_ptr<cTumblingSprite> sign() {
    auto sprite = owner->generator->getSprite(1);
    owner->insert(sprite);
    auto made = cTumblingSprite::create(sprite, owner);
    made->addListener("removeSprite", [this](const kiln::Table& e) { events.push_back(e); });
    made->addListener("onTap", [this](const kiln::Table& e) { events.push_back(e); });
    return made;
  }
  // A whole number from lo to hi, give or take the float precision of the physics.
  static bool wholeIn(double v, double lo, double hi) {
    return std::abs(v - std::round(v)) < 1e-3 && std::round(v) >= lo && std::round(v) <= hi;
  }

  std::shared_ptr<cSpriteTumber> owner;
  std::vector<kiln::Table> events;
};

TEST_F(TumblingSpriteTest, StartsAtARandomPlaceAndTurnWithASpinAndPushInTheirRanges) {
  double minX = 1e9, maxX = -1e9, minV = 1e9, maxV = -1e9, minSpin = 1e9, maxSpin = -1e9;
  for (int i = 0; i < 400; ++i) {
    auto s = sign();
    const auto& sprite = *s->sprite;
    ASSERT_TRUE(wholeIn(sprite.x(), 1, utility::Screen().w)) << sprite.x();
    ASSERT_TRUE(wholeIn(sprite.y(), 1, utility::Screen().h)) << sprite.y();
    ASSERT_TRUE(wholeIn(sprite.rotation(), 1, 359)) << sprite.rotation();
    kiln::Point v = *engine->physics().linearVelocity(sprite);
    double spin = *engine->physics().angularVelocity(sprite);
    for (double c : {v.x, v.y}) {
      ASSERT_TRUE(wholeIn(c, -149, 150)) << c;
      minV = std::min(minV, c), maxV = std::max(maxV, c);
    }
    ASSERT_TRUE(wholeIn(spin, 1, 100)) << spin;
    minSpin = std::min(minSpin, spin), maxSpin = std::max(maxSpin, spin);
    minX = std::min(minX, sprite.x()), maxX = std::max(maxX, sprite.x());
    s->sprite->removeSelf();
  }
  // The ranges are used whole, not a corner of them.
  EXPECT_LT(minX, 50);
  EXPECT_GT(maxX, 430);
  EXPECT_LT(minV, -130);
  EXPECT_GT(maxV, 130);
  EXPECT_LT(minSpin, 10);
  EXPECT_GT(maxSpin, 90);
}

// On a phone taller than the content, the screen starts above the content's top: the signs
// start anywhere on it, and none below its bottom edge, where it would be gone at once.
TEST_F(TumblingSpriteTest, OnATallScreenSignsStartAnywhereOnItAboveTheContentToo) {
  utility::Screen().y = -120;
  utility::Screen().h = 1040;
  double minY = 1e9, maxY = -1e9;
  for (int i = 0; i < 400; ++i) {
    auto s = sign();
    minY = std::min(minY, s->sprite->y());
    maxY = std::max(maxY, s->sprite->y());
    s->sprite->removeSelf();
  }
  EXPECT_LT(minY, -70);
  EXPECT_GE(minY, -120);
  EXPECT_LE(maxY, 920);
  EXPECT_GT(maxY, 870);
}

// Made by a still tumbler (reduced motion), a sign starts at rest: it falls as gravity takes
// it, without turning, and keeps the turn it was put at.
TEST_F(TumblingSpriteTest, ASignOfAStillTumblerFallsWithoutSpinOrPush) {
  owner->still = true;
  auto s = sign();
  const auto& sprite = *s->sprite;
  double turn = sprite.rotation(), x = sprite.x(), y = sprite.y();
  EXPECT_DOUBLE_EQ(*engine->physics().angularVelocity(sprite), 0);
  kiln::Point v = *engine->physics().linearVelocity(sprite);
  EXPECT_DOUBLE_EQ(v.x, 0);
  EXPECT_DOUBLE_EQ(v.y, 0);
  engine->loop().runFor(200);
  EXPECT_NEAR(sprite.rotation(), turn, 1e-3);
  EXPECT_NEAR(sprite.x(), x, 1e-3);
  EXPECT_GT(sprite.y(), y);  // falling
}

TEST_F(TumblingSpriteTest, OffTheScreenItGoesOnTheNextTickAndSaysSoOnce) {
  auto s = sign();
  auto sprite = s->sprite;
  sprite->setPosition(-sprite->width(), 300);  // on the left limit: off
  engine->physics().setLinearVelocity(*sprite, 0, 0);
  engine->loop().turn();  // the frame finds it off
  EXPECT_FALSE(s->isChecking());
  EXPECT_FALSE(sprite->isRemoved());
  engine->loop().turn();  // and the next tick removes it
  EXPECT_TRUE(sprite->isRemoved());
  EXPECT_FALSE(s->sprite);
  EXPECT_EQ(engine->physics().bodyCount(), 0u);
  engine->loop().runFor(500);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].get("name").asText(), "removeSprite");
  EXPECT_EQ(events[0].get("target").asObject(), s);
}

TEST_F(TumblingSpriteTest, WhileItsTumblerStopsItStopsCheckingAndStays) {
  auto s = sign();
  owner->stopping = true;
  engine->loop().runFor(20);
  EXPECT_FALSE(s->isChecking());
  s->sprite->setPosition(240, 2000);
  engine->loop().runFor(100);
  s->removeSprite();  // a removal asked for while stopping does nothing
  EXPECT_TRUE(s->sprite);
  EXPECT_FALSE(s->sprite->isRemoved());
  EXPECT_TRUE(events.empty());
}

TEST_F(TumblingSpriteTest, ATapSaysOnTapAndGoesOnToWhatIsBeneath) {
  int beneath = 0;
  auto under = std::make_shared<kiln::Rect>(480, 800);
  under->setPosition(240, 400);
  under->addEventListener("tap", [&](kiln::TouchEvent&) { return ++beneath, true; });
  engine->stage().root()->insertAt(0, under);
  auto s = sign();
  engine->physics().setGravity(0, 0);
  engine->physics().setLinearVelocity(*s->sprite, 0, 0);
  engine->tap(s->sprite->x(), s->sprite->y());
  EXPECT_EQ(beneath, 1);
  engine->loop().runFor(20);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].get("name").asText(), "onTap");
  EXPECT_EQ(events[0].get("target").asObject(), s);
}

TEST_F(TumblingSpriteTest, ADroppedSignLeavesNoCheckOrRemovalBehind) {
  auto s = sign();
  std::weak_ptr<cTumblingSprite> weak = s;
  auto sprite = s->sprite;
  sprite->setPosition(240, 2000);
  engine->loop().turn();  // found off: its removal is pending
  ASSERT_FALSE(s->isChecking());
  s.reset();
  EXPECT_TRUE(weak.expired());
  engine->loop().runFor(100);
  EXPECT_FALSE(sprite->isRemoved()) << "nobody is left to remove it";
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace vexmap::testing
