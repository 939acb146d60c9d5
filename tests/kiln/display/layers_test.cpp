// The stage's layers: their order, and touches and lookups that see all of them.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kiln/display/shapes.h"
#include "kiln/display/stage.h"

namespace kiln {
namespace {

// One row of the stacking test. The label also becomes the last part of the test's name, so each
// label must be unique and hold only letters, digits and underscores.
struct LayerCase {
  const char* label;
  std::vector<std::pair<std::string, int>> made;  // in the order they are made
  std::vector<std::string> bottomToTop;           // scene layer included
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// LayerCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const LayerCase& c, std::ostream* os) {
  *os << c.label;
}

class LayerOrderTest : public ::testing::TestWithParam<LayerCase> {};

TEST_P(LayerOrderTest, LayersStackByZWhateverOrderTheyAreMadeIn) {
  Stage stage(480, 800);
  // The scene layer is there without an addLayer call, so it is entered by hand. The loop then
  // adds the layers the case makes, and the checks can look up every expected name in one map.
  std::map<std::string, GroupRef> groups{{Stage::kSceneLayer, stage.root()}};
  for (const auto& [name, z] : GetParam().made) groups[name] = stage.addLayer(name, z);
  const auto& kids = stage.layers().children();
  // This has to stop the test on a mismatch: the loop below counts by the children and indexes
  // bottomToTop, so an extra child would read past its end.
  ASSERT_EQ(kids.size(), GetParam().bottomToTop.size());
  for (std::size_t i = 0; i < kids.size(); ++i) {
    const std::string& name = GetParam().bottomToTop[i];
    EXPECT_EQ(kids[i], groups[name]) << "position " << i << " should be " << name;
    EXPECT_EQ(stage.layer(name), groups[name]);
  }
}

// Z decides first and the order of making only breaks ties. In the last case "c" is made after "a"
// and "b" but shares the scene layer's z, so it lands just above "scenes" and below both.
INSTANTIATE_TEST_SUITE_P(
    Stage, LayerOrderTest,
    ::testing::Values(LayerCase{"SceneLayerAlone", {}, {"scenes"}},
                      LayerCase{"StandardInOrder",
                                {{"adverts", Stage::kAdvertZ}, {"popups", Stage::kPopupZ}},
                                {"scenes", "adverts", "popups"}},
                      LayerCase{"PopupsMadeFirst",
                                {{"popups", Stage::kPopupZ}, {"adverts", Stage::kAdvertZ}},
                                {"scenes", "adverts", "popups"}},
                      LayerCase{"BelowTheScenes", {{"under", -1}}, {"under", "scenes"}},
                      LayerCase{"SameZLaterIsAbove",
                                {{"a", 50}, {"b", 50}, {"c", Stage::kSceneZ}},
                                {"scenes", "c", "a", "b"}}),
    [](const auto& info) { return info.param.label; });

TEST(StageLayers, AskingAgainGivesTheSameLayerAndAnotherZIsAnError) {
  Stage stage(480, 800);
  auto adverts = stage.addLayer(Stage::kAdvertLayer, Stage::kAdvertZ);
  EXPECT_EQ(stage.addLayer(Stage::kAdvertLayer, Stage::kAdvertZ), adverts);
  EXPECT_EQ(stage.addLayer(Stage::kSceneLayer, Stage::kSceneZ), stage.root());
  EXPECT_THROW(stage.addLayer(Stage::kAdvertLayer, Stage::kPopupZ), std::logic_error);
  EXPECT_EQ(stage.layer("nothing"), nullptr);
  // The scene layer and the adverts: neither the repeated calls, the refused z nor the failed
  // lookup has added a layer.
  EXPECT_EQ(stage.layers().numChildren(), 2u);
}

// The stage must be declared before adverts, because members are initialised in that order and
// adverts is made from the stage.
struct LayerTouchTest : ::testing::Test {
  Stage stage{480, 800};
  GroupRef adverts = stage.addLayer(Stage::kAdvertLayer, Stage::kAdvertZ);
  std::vector<std::string> got;

  // A 100 x 100 square at the top left, listening to taps.
  std::shared_ptr<Rect> square(const GroupRef& parent, const std::string& name, bool handles) {
    auto r = std::make_shared<Rect>(100, 100);
    // The position is the square's centre, so it covers 0 to 100 both ways and a tap at 50, 50
    // hits its middle.
    r->setPosition(50, 50);
    parent->insert(r);
    // name and handles are captured by value because the listener runs after this function has
    // returned.
    r->addEventListener("tap", [this, name, handles](TouchEvent&) {
      got.push_back(name);
      return handles;
    });
    return r;
  }
};

TEST_F(LayerTouchTest, ATapReachesTheLayerAboveBeforeAnySceneEvenOneInsertedLater) {
  square(adverts, "banner", false);
  square(stage.root(), "scene", true);  // inserted after the banner, still beneath it
  stage.tap(50, 50, 0);
  EXPECT_EQ(got, (std::vector<std::string>{"banner", "scene"}));

  got.clear();
  adverts->removeEventListeners("tap");
  // Inserted last, this square is above the first banner and gets the tap first. Returning true
  // ends the tap there, so no other name is recorded.
  square(adverts, "consuming banner", true);
  stage.tap(50, 50, 0);
  EXPECT_EQ(got, (std::vector<std::string>{"consuming banner"}));
}

// The banner would consume the tap if it were reached, so the scene's name alone shows that the
// hidden layer was passed over.
TEST_F(LayerTouchTest, AHiddenLayerLetsTouchesThroughToTheScenes) {
  square(adverts, "banner", true);
  square(stage.root(), "scene", true);
  adverts->setVisible(false);
  stage.tap(50, 50, 0);
  stage.tap(300, 300, 0);  // on nothing
  EXPECT_EQ(got, (std::vector<std::string>{"scene"}));
}

TEST_F(LayerTouchTest, FindByIdLooksInEveryLayerTopmostFirst) {
  auto banner = square(adverts, "banner", true);
  auto sceneButton = square(stage.root(), "scene", true);
  banner->setId("banner");
  sceneButton->setId("button");
  EXPECT_EQ(stage.findById("banner"), banner);
  EXPECT_EQ(stage.findById("button"), sceneButton);

  sceneButton->setId("banner");  // the same id beneath: the one above is found
  EXPECT_EQ(stage.findById("banner"), banner);
  adverts->setVisible(false);
  // The id is still on both squares, but the lookup skips the hidden layer and goes on to the one
  // beneath.
  EXPECT_EQ(stage.findById("banner"), sceneButton);
}

TEST_F(LayerTouchTest, AnObjectInALayerAboveCanHoldTheRestOfATouch) {
  auto banner = square(adverts, "banner", true);
  auto scene = std::make_shared<Rect>(100, 100);
  scene->setPosition(250, 250);
  stage.root()->insert(scene);
  banner->addEventListener("touch", [&](TouchEvent& e) {
    got.push_back("banner:" + e.phase);
    // Focus is taken while the touch begins. The later phases at 250, 250 lie outside the banner
    // and on the scene's square, which covers 200 to 300, so only the focus can bring them to the
    // banner.
    if (e.phase == "began") stage.setFocus(e.target);
    return true;
  });
  scene->addEventListener("touch", [&](TouchEvent& e) {
    got.push_back("scene:" + e.phase);
    return true;
  });
  stage.touch("began", 50, 50, 0);
  stage.touch("moved", 250, 250, 1);
  stage.touch("ended", 250, 250, 2);
  EXPECT_EQ(got, (std::vector<std::string>{"banner:began", "banner:moved", "banner:ended"}));
}

}  // namespace
}  // namespace kiln
