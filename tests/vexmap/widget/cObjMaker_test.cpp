/*
 * Checks that a group of sprites is assembled from one sheet as a placement map says, using the
 * app's car and dashboard pictures. create finds each entry's frame by its sprite name, adds a
 * sprite as the next child and files it in objects under the entry's name. Map order is therefore
 * drawing order, with later entries on top. The tests read the group by child index and by name,
 * and probe points on the stage to see what lies uppermost and what a tap reaches.
 */
#include "vexmap/widget/cObjMaker.h"

#include <gtest/gtest.h>

#include "kiln/display/image.h"
#include "kiln/display/shapes.h"
#include "obj/real_assets_fixture.h"
#include "vexmap/tex/dashtex.h"
#include "vexmap/tex/dodge.h"

namespace vexmap {
namespace {

using testing::thrown;

constexpr const char* kCarImage = "images/vexmap/dodge.png";
constexpr const char* kDashImage = "images/vexmap/dashtex.png";

class ObjMakerTest : public testing::RealAssetsTest {
 protected:
  std::shared_ptr<cObjMaker> car() {
    return cObjMaker::create(kCarImage, tex::dodge::getSpriteSheetData, tex::dodge::placementMap());
  }
  // The part's box in the group's coordinates.
  static kiln::Bounds boxOf(const kiln::DisplayObjectRef& part) {
    // The local matrix carries the part's own box into the group, so the result does not depend on
    // where the group stands on the stage.
    return part->localMatrix().apply(part->geometry());
  }
};

TEST_F(ObjMakerTest, EveryPartSitsByItsBottomLeftCornerInMapOrderUnderItsOwnName) {
  struct Sheet {
    const char* image;
    cFrameListModule frames;
    const cPlacementMap& map;
  } sheets[] = {
      {kCarImage, tex::dodge::getSpriteSheetData, tex::dodge::placementMap()},
      {kDashImage, tex::dashtex::getSpriteSheetData, tex::dashtex::placementMap()},
  };
  for (const auto& sheet : sheets) {
    auto group = cObjMaker::create(sheet.image, sheet.frames, sheet.map);
    auto list = sheet.frames();
    ASSERT_EQ(group->numChildren(), sheet.map.size()) << sheet.image;
    // Equal counts also show that the map repeats no name, since a repeated one would leave
    // objects shorter than the map.
    ASSERT_EQ(group->objects.size(), sheet.map.size()) << sheet.image;
    for (std::size_t i = 0; i < sheet.map.size(); ++i) {
      const cPartPlacement& entry = sheet.map[i];
      SCOPED_TRACE(entry.name);
      auto part = std::dynamic_pointer_cast<kiln::Sprite>(group->child(i));
      ASSERT_TRUE(part);
      EXPECT_EQ(group->objects.at(entry.name), group->child(i));
      EXPECT_EQ(part->id(), entry.name);
      EXPECT_EQ(part->isVisible(), !entry.hidden);
      // Sprite frames count from 1 and the list from 0, hence the - 1.
      EXPECT_EQ(list.frames.at(part->frame() - 1).name, entry.sprite);
      const kiln::IntRect& rect = list.frames.at(part->frame() - 1).textureRect;
      kiln::Bounds box = boxOf(part);
      EXPECT_EQ(box.xMin, entry.x);
      // y grows downwards, so yMax is the bottom edge, and that is what entry.y gives.
      EXPECT_EQ(box.yMax, entry.y);
      EXPECT_EQ(box.width(), rect.w);
      EXPECT_EQ(box.height(), rect.h);
    }
  }
}

TEST_F(ObjMakerTest, TheCarsLampsAreDrawnOverTheBodyAndTheBonnetAndRoofUnderIt) {
  auto assembled = car();
  engine->stage().root()->insert(assembled);
  assembled->setPosition(0, 400);
  // Lamps such as l_ind start hidden, so they are shown before the points are probed.
  for (const char* lamp : {"l_ind", "r_ind", "l_dip", "r_dip", "l_main", "r_main"})
    assembled->objects.at(lamp)->setVisible(true);
  // What lies under points on the body, topmost first (group y 0 is screen y 400).
  struct Case {
    // Negative values lie above the group's origin: -107 is probed at screen y 293.
    double x, groupY;
    std::vector<std::string> ids;
  } cases[] = {
      {94, -107, {"l_ind", "dodge"}},
      {507, -109, {"r_ind", "dodge"}},
      {104, -198, {"l_dip", "dodge", "bonnet"}},
      {495, -198, {"r_dip", "dodge", "bonnet"}},
      {44, -198, {"l_main", "dodge"}},
      {555, -198, {"r_main", "dodge"}},
      {300, -243, {"dodge", "bonnet", "roof"}},
  };
  for (const auto& c : cases) EXPECT_EQ(idsAt(c.x, 400 + c.groupY), c.ids) << c.ids.front();
}

TEST_F(ObjMakerTest, AHiddenPartExistsStartsInvisibleAndCanBeShownLater) {
  auto assembled = car();
  engine->stage().root()->insert(assembled);
  auto lamp = assembled->objects.at("l_ind");
  EXPECT_FALSE(lamp->isShown());
  // A hidden part is an ordinary child and is listed in objects, so showing it later takes no more
  // than setVisible.
  EXPECT_EQ(lamp->parent(), assembled);
  lamp->setVisible(true);
  EXPECT_TRUE(lamp->isShown());
}

TEST_F(ObjMakerTest, FramesWithOneRectangleGiveTwoIndependentSprites) {
  auto assembled = car();
  auto dipped = std::dynamic_pointer_cast<kiln::Sprite>(assembled->objects.at("r_dip"));
  auto main = std::dynamic_pointer_cast<kiln::Sprite>(assembled->objects.at("r_main"));
  ASSERT_TRUE(dipped && main);
  ASSERT_NE(dipped, main);
  EXPECT_EQ(dipped->frame(), 6);
  EXPECT_EQ(main->frame(), 7);
  // The two share the sheet, while visibility and position belong to each sprite.
  EXPECT_EQ(dipped->sheet(), main->sheet());
  dipped->setVisible(true);
  dipped->translate(0, -20);
  EXPECT_FALSE(main->isVisible());
  EXPECT_EQ(boxOf(main).xMin, 526);
  // If both names led to one sprite, the move by -20 would have put this edge at -192.
  EXPECT_EQ(boxOf(main).yMax, -172);
}

TEST_F(ObjMakerTest, MissingArgumentsAndBadDataAreReportedInOrder) {
  const cFrameListModule frames = tex::dodge::getSpriteSheetData;
  const cPlacementMap map = tex::dodge::placementMap();
  struct Case {
    std::string image;
    cFrameListModule frames;
    // Several arguments may be missing at once; the message then names the first in the order
    // image, frames, map.
    std::optional<cPlacementMap> map;
    const char* error;
  } cases[] = {
      {"", frames, map, "no sprite file"},
      {"", {}, std::nullopt, "no sprite file"},
      {kCarImage, {}, map, "no sprite data"},
      {kCarImage, {}, std::nullopt, "no sprite data"},
      {kCarImage, frames, std::nullopt, "no character mapping"},
      {"images/vexmap/none.png", frames, map, "bad spritesheet"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(thrown([&] { cObjMaker::create(c.image, c.frames, c.map); }), c.error);
    ASSERT_FALSE(messages("ERROR").empty());
    // Messages pile up through the loop, so the last one belongs to this case; the ASSERT above
    // keeps back() off an empty list.
    EXPECT_EQ(messages("ERROR").back(), c.error);
  }
}

TEST_F(ObjMakerTest, AnEntryWithoutItsFrameStopsWithThePlainMappingError) {
  // The first entry has its frame and the second has none, so the throw comes with the group half
  // assembled.
  cPlacementMap map = {{.sprite = "dash.png", .name = "dash"},
                       {.sprite = "wheel.png", .name = "wheel", .x = 4, .y = 4}};
  EXPECT_EQ(thrown([&] { cObjMaker::create(kDashImage, tex::dashtex::getSpriteSheetData, map); }),
            "no sprite found for mapping wheel.png");
  // This error is thrown without being logged, unlike those in the test before.
  EXPECT_TRUE(messages("ERROR").empty());
}

TEST_F(ObjMakerTest, AReusedPartNameFindsTheLaterPartAndDrawsBoth) {
  cPlacementMap map = {{.sprite = "dash.png", .name = "part"},
                       {.sprite = "steering.png", .name = "part", .x = 10, .y = 20}};
  auto group = cObjMaker::create(kDashImage, tex::dashtex::getSpriteSheetData, map);
  ASSERT_EQ(group->numChildren(), 2u);
  // One entry is kept for each name, so the earlier part can still be reached through the children
  // but not by its name.
  EXPECT_EQ(group->objects.size(), 1u);
  EXPECT_EQ(group->part("part"), group->child(1));
  // An unknown name throws, so a caller does not get a null part back.
  EXPECT_EQ(thrown([&] { group->part("wheel"); }), "cObjMaker: no part wheel");
}

TEST_F(ObjMakerTest, ATapOnAPartReachesWhatLiesBeneath) {
  auto beneath = std::make_shared<kiln::Rect>(480, 800);
  // Centred here, the rectangle covers 0 to 480 across and 0 to 800 down, which takes in the point
  // tapped below.
  beneath->setPosition(240, 400);
  int taps = 0;
  beneath->addEventListener("tap", [&](kiln::TouchEvent&) { return ++taps, true; });
  engine->stage().root()->insert(beneath);
  auto dash =
      cObjMaker::create(kDashImage, tex::dashtex::getSpriteSheetData, tex::dashtex::placementMap());
  // Inserted after the rectangle and therefore drawn over it.
  engine->stage().root()->insert(dash);
  dash->setPosition(0, 400);
  // Makes sure that the tap lands on a part; on a bare spot the rectangle would be reached anyway
  // and the count would prove nothing.
  ASSERT_EQ(idsAt(100, 300).front(), "wheel");
  engine->tap(100, 300);
  run(1);
  EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace vexmap
