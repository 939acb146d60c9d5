// What a screen sets going ends with it: after a visit to any screen and the way back, the main
// screen left alone holds the timers and the device listeners it held before the visit and asks
// for no frames, so no list step, countdown, poll, emitter or key handler of the screen that was
// left runs on.
#include <gtest/gtest.h>

#include "kiln/script/script.h"
#include "startup_fixture.h"
#include "vexmap/lib/cAds.h"

namespace vexmap {
namespace {

constexpr double kMainAt = 7500;  // the splash has handed over to the main screen

class LifetimesTest : public testing::StartupTest {
 protected:
  void SetUp() override {
    testing::StartupTest::SetUp();
    linkAppAssets();
    makeEngine(/*simulator=*/false);
    Options options = testing::offlineOptions();
    options.headless = true;
    ASSERT_TRUE(startApp(*engine, options, &error)) << error;
    runTo(kMainAt);
  }
  struct Held {
    std::size_t timers, listeners;
  };
  // What the main screen holds once it has settled: its pending timers and device listeners. The
  // banners' cycle is set aside: it pauses on the way back from a screen behind the overlay and
  // stays paused until the main screen is next entered with the overlay closed.
  Held settled() {
    cAds::pause();
    engine->loop().runFor(5000);
    EXPECT_FALSE(engine->loop().framesWanted()) << "frames wanted by an idle main screen";
    return {engine->timers().pendingCount(), engine->events().listenerCount()};
  }
};

TEST_F(LifetimesTest, AScreenLeftBehindLeavesNothingRunning) {
  // The screens behind the options come back to the overlay still open: back closes it too.
  const std::string home = "key back\nwait 2500\nexpect-scene main\nkey back\nwait 1500\n";
  struct Visit {
    const char* screen;
    std::string there;  // from the settled main screen, until the screen has run a while
    std::string back;   // to the main screen as it was
  } visits[] = {
      // Every third nag (or tile tap: first, then) goes to the advert break, during its nag.
      {"ad",
       "tap-id nagButton\nwait 9000\ntap-id nagButton\nwait 9000\ntap-id nagButton\n"
       "wait 2500\nexpect-scene ad\n",
       "wait 5000\nkey back\nwait 9000\nexpect-scene main\n"},
      {"soundboard",
       "key menu\nwait 1500\ntap-id optSounds\nwait 3000\ntap-shown tile1\nwait 500\n"
       "expect-scene soundboard\n",
       home},
      {"about", "key menu\nwait 1500\ntap-id optInfo\nwait 6000\nexpect-scene about\n", home},
      {"social",
       "key menu\nwait 1500\ntap-id optFacebook\nwait 1500\ntap-id post\nwait 150\n"
       "expect-scene social\n",
       home},
  };
  const Held before = settled();
  for (const Visit& v : visits) {
    SCOPED_TRACE(v.screen);
    script(v.there);
    script(v.back);
    const Held after = settled();
    EXPECT_EQ(after.timers, before.timers);
    EXPECT_EQ(after.listeners, before.listeners);
  }
}

}  // namespace
}  // namespace vexmap
