// The decoded-sound cache: what it keeps within its byte budget, what it drops first, and
// that a kept decoding is handed out again rather than replaced.
#include "kiln/audio/sound_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiln {
namespace {

// Exercises the cache with plain strings in place of decoded audio, so each entry's cost is
// whatever number the case needs. The tests put entries into a cache of their own with a budget of
// 50 or 100, then compare its cost, its size and the files still found in it. Entries are shared
// pointers, which lets a test check identity and lifetime as well as presence.
struct Decoded {
  std::string file;
};

using Cache = SoundCache<Decoded>;

std::shared_ptr<Decoded> decoded(const std::string& file) {
  return std::make_shared<Decoded>(Decoded{file});
}

// Looks the files up in the order given and returns the ones still there. Each hit counts as a
// use, so calling this before another put can change what that put drops.
std::vector<std::string> kept(Cache& cache, const std::vector<std::string>& files) {
  std::vector<std::string> out;
  for (const auto& f : files)
    if (cache.find(f)) out.push_back(f);
  return out;
}

TEST(SoundCache, KeepsSoundsUpToTheBudgetItselfAndDropsPastIt) {
  struct Case {
    const char* name;
    std::size_t third;  // the cost of the third sound, after two of 40
    std::vector<std::string> left;
    std::size_t cost;
  };
  const Case cases[] = {
      {"exactly at the budget", 20, {"a", "b", "c"}, 100},
      {"one byte past it", 21, {"b", "c"}, 61},
      {"dearer than the two others together", 100, {"c"}, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cache cache(100);
    cache.put("a", decoded("a"), 40);
    cache.put("b", decoded("b"), 40);
    // At 21 the total would be 101, so a, the least recently used, goes and 40 + 21 = 61 is left.
    // At 100 both a and b have to go.
    cache.put("c", decoded("c"), c.third);
    EXPECT_EQ(cache.cost(), c.cost);
    EXPECT_EQ(cache.size(), c.left.size());
    EXPECT_EQ(kept(cache, {"a", "b", "c"}), c.left);
  }
}

TEST(SoundCache, OneSoundDearerThanTheWholeBudgetIsKeptAlone) {
  Cache cache(100);
  cache.put("a", decoded("a"), 10);
  // Dropping a is not enough to fit 101 into 100, yet the newest entry stays, so the cost can
  // exceed the budget while one sound is held alone.
  cache.put("huge", decoded("huge"), 101);
  EXPECT_EQ(kept(cache, {"a", "huge"}), std::vector<std::string>{"huge"});
  EXPECT_EQ(cache.cost(), 101u);
  cache.put("b", decoded("b"), 10);
  EXPECT_EQ(kept(cache, {"huge", "b"}), std::vector<std::string>{"b"})
      << "the dear one goes as soon as something else comes";
}

TEST(SoundCache, DropsTheLeastRecentlyUsedNotTheFirstPut) {
  Cache cache(100);
  cache.put("a", decoded("a"), 40);
  cache.put("b", decoded("b"), 40);
  ASSERT_TRUE(cache.find("a"));  // a is now used more recently than b
  // This makes 120, and dropping b alone brings it back to 80.
  cache.put("c", decoded("c"), 40);
  EXPECT_EQ(kept(cache, {"a", "b", "c"}), (std::vector<std::string>{"a", "c"}));
}

TEST(SoundCache, AKeptDecodingIsHandedOutAgain) {
  Cache cache(100);
  auto first = decoded("a");
  cache.put("a", first, 10);
  EXPECT_EQ(cache.find("a"), first);
  EXPECT_EQ(cache.find("a"), first) << "found twice, still the same decoding";
  EXPECT_EQ(cache.find("b"), nullptr);
}

TEST(SoundCache, PuttingAFileAgainReplacesItsCostRatherThanAddingIt) {
  Cache cache(100);
  cache.put("a", decoded("a"), 60);
  auto second = decoded("a2");
  // Both costs together would be 90, still within the budget, so nothing is dropped that could
  // hide a double count.
  cache.put("a", second, 30);
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.cost(), 30u);
  EXPECT_EQ(cache.find("a"), second);
}

TEST(SoundCache, ADroppedSoundLivesOnWhileAStreamHoldsIt) {
  Cache cache(50);
  cache.put("a", decoded("a"), 40);
  // A second owner, which keeps the decoding alive after the cache lets go of it.
  auto held = cache.find("a");
  cache.put("b", decoded("b"), 40);  // drops a
  EXPECT_EQ(cache.find("a"), nullptr);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->file, "a");
}

TEST(SoundCache, EraseAndClearGiveBackTheirCost) {
  Cache cache(100);
  cache.put("a", decoded("a"), 30);
  cache.put("b", decoded("b"), 20);
  cache.erase("a");
  // Erasing a file that was never put must leave the cost at 20.
  cache.erase("missing");
  EXPECT_EQ(cache.cost(), 20u);
  EXPECT_EQ(kept(cache, {"a", "b"}), std::vector<std::string>{"b"});
  cache.clear();
  EXPECT_EQ(cache.cost(), 0u);
  EXPECT_EQ(cache.size(), 0u);
  cache.put("c", decoded("c"), 100);
  EXPECT_EQ(cache.size(), 1u) << "after clearing, the whole budget is free again";
}

}  // namespace
}  // namespace kiln
