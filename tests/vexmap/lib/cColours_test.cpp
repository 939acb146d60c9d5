// Named colours: the table, lookups by exact name, the three forms and the two failures.
#include "vexmap/lib/cColours.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app_fixture.h"

namespace vexmap::testing {
namespace {

class ColoursTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // The INFO threshold lets errors through to the log, where the last test counts them.
    startLog(DEBUG__INFO);
  }
};

TEST_F(ColoursTest, ResolvesNamesToTheirComponents) {
  struct Case {
    const char* name;
    cRGB rgb;
  };
  // Includes pairs that share a value under two names, such as aqua and cyan or grey and gray.
  const Case cases[] = {
      {"grey", {128, 128, 128}},
      {"gray", {128, 128, 128}},
      {"white", {255, 255, 255}},
      {"black", {0, 0, 0}},
      {"blue", {0, 0, 255}},
      {"darkblue", {0, 0, 139}},
      {"dodgerblue", {30, 144, 255}},
      {"darkcyan", {0, 139, 139}},
      {"antiquewhite", {250, 235, 215}},
      {"cornflowerblue", {100, 149, 237}},
      {"aliceblue", {240, 248, 255}},
      {"yellowgreen", {154, 205, 50}},
      {"aqua", {0, 255, 255}},
      {"cyan", {0, 255, 255}},
      {"fuchsia", {255, 0, 255}},
      {"magenta", {255, 0, 255}},
      {"darkslategrey", {47, 79, 79}},
      {"lightgoldenrodyellow", {250, 250, 210}},
  };
  for (const Case& c : cases) EXPECT_EQ(cColours::getRGB(c.name), c.rgb) << c.name;
}

TEST_F(ColoursTest, HoldsEachOfTheKeywordsOnceAsSixLowerCaseHexDigits) {
  // A set collapses repeated names, so its size at the end counts the distinct ones.
  std::set<std::string> names;
  for (const auto& entry : cColours::table) {
    names.insert(std::string(entry.name));
    EXPECT_EQ(entry.hex.size(), 6u) << entry.name;
    // npos means that no character lies outside the set; an upper-case digit such as F would be
    // found and fail.
    EXPECT_EQ(entry.hex.find_first_not_of("0123456789abcdef"), std::string::npos) << entry.name;
  }
  EXPECT_EQ(names.size(), 147u);
}

TEST_F(ColoursTest, GivesTheOpaqueListAndTheComponentsOneByOne) {
  // The list form adds a fourth component, 255 for full opacity.
  EXPECT_EQ(cColours::get("dodgerblue"), (std::array<int, 4>{30, 144, 255, 255}));
  auto [r, g, b] = cColours::explode(cColours::getRGB("antiquewhite"));
  EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{250, 235, 215}));
}

TEST_F(ColoursTest, StopsOnAMissingOrUnknownName) {
  struct Case {
    // Optional, to keep a missing name apart from an empty one: the first has a message of its
    // own, the second is looked up and not found.
    std::optional<std::string_view> name;
    const char* message;
  };
  const Case cases[] = {
      {std::nullopt, "cColours:getRGB missing colour name"},
      {"Blue", "no such colour : Blue"},  // lookups are case-sensitive
      {"light grey", "no such colour : light grey"},
      {"", "no such colour : "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(thrown([&] { cColours::getRGB(c.name); }), c.message);
    EXPECT_EQ(thrown([&] { cColours::get(c.name); }), c.message);
  }
  // Four cases through two functions make eight, so each failing call logs one error.
  EXPECT_EQ(messages("ERROR").size(), 8u);
}

}  // namespace
}  // namespace vexmap::testing
