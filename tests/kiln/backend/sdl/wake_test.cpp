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

TEST(SdlWake, OffscreenOnTheRealClockAPostEndsAWaitThatSleepsRatherThanPolls) {
  testing::SdlEngine sdl(480, 800, "software", false, "real");
  ASSERT_TRUE(sdl.started()) << sdl.error();
  Engine& engine = sdl.engine();
  engine.loop().turn();
  std::uint64_t sleptBefore = sdl.backend().offscreenWaitSleeps();
  bool ran = false;
  std::thread poster([&engine, &ran] { engine.loop().post([&ran] { ran = true; }); });
  // Ten minutes, ended by the post (whether it came before the wait or during it).
  sdl.backend().waitForInput(600000);
  poster.join();
  EXPECT_LE(sdl.backend().offscreenWaitSleeps() - sleptBefore, 1u);
  engine.loop().turn();
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace kiln
