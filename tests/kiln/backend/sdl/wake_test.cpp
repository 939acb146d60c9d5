// Work posted to the loop from another thread (a downloaded advert, a reachability change) ends
// the SDL backend's wait for input, as input does: it runs at once, not at the next event or
// timer.
#include <SDL.h>
#include <gtest/gtest.h>

#include <thread>

#include "sdl_fixture.h"

namespace kiln {
namespace {

TEST(SdlWake, WorkPostedFromAnotherThreadEndsTheWaitForInput) {
  // On the virtual clock no mixer opens, whose own wake would be counted too.
  testing::SdlEngine sdl(480, 800, "software", false, "virtual");
  ASSERT_TRUE(sdl.started()) << sdl.error();
  Engine& engine = sdl.engine();
  const Uint32 wake = sdl.backend().wakeEventType();
  ASSERT_NE(wake, 0u);
  engine.loop().turn();  // takes in whatever start-up queued
  ASSERT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, wake, wake), 0);

  bool ran = false;
  std::thread([&engine, &ran] { engine.loop().post([&ran] { ran = true; }); }).join();
  ASSERT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, wake, wake), 1);
  // A wait of ten minutes ends at once on it, and the next turn runs the work.
  sdl.backend().waitForInput(600000);
  EXPECT_FALSE(ran);
  engine.loop().turn();
  EXPECT_TRUE(ran);
  EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, wake, wake), 0);
}

TEST(SdlWake, OffscreenTheWaitSleepsOnceAndAPostEndsIt) {
  // The wait the real clock asks for; on the virtual clock no mixer opens to wake it as well.
  testing::SdlEngine sdl(480, 800, "software", false, "virtual");
  ASSERT_TRUE(sdl.started()) << sdl.error();
  Engine& engine = sdl.engine();
  SdlBackend& backend = sdl.backend();
  bool ran = false;
  std::thread([&engine, &ran] { engine.loop().post([&ran] { ran = true; }); }).join();
  // Ten minutes, ended at once by the post that came before (and whatever else woke it).
  std::uint64_t before = backend.offscreenWaitSleeps();
  backend.waitForInput(600000);
  engine.loop().turn();
  EXPECT_TRUE(ran);
  EXPECT_EQ(backend.offscreenWaitSleeps(), before) << "a wake already there needs no sleep";
  // A wait with nothing to end it is one sleep for its whole time, not a poll.
  before = backend.offscreenWaitSleeps();
  backend.waitForInput(1);
  EXPECT_EQ(backend.offscreenWaitSleeps() - before, 1u);
}

TEST(SdlWake, WithoutAnAccelerometerTheSensorsAreNotKeptUp) {
  testing::SdlEngine sdl(480, 800, "software", false, "virtual");
  ASSERT_TRUE(sdl.started()) << sdl.error();
  // Kept up, they would make SDL's wait for events wake every 3 s to poll them.
  EXPECT_FALSE(SDL_WasInit(SDL_INIT_SENSOR));
}

}  // namespace
}  // namespace kiln
