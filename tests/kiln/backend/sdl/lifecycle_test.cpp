// The app's lifecycle on the SDL backend: a minimised window pauses every sound and tells the
// app it is suspended; restoring it resumes both. Closing the window or a stop signal ends it.
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "kiln/backend/sdl/mixer_audio.h"
#include "sdl_fixture.h"

namespace kiln {
namespace {

void pushWindowEvent(Uint8 which) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = which;
  SDL_PushEvent(&e);
}

TEST(SdlLifecycle, MinimisingPausesEverySoundAndRestoringResumesThem) {
  testing::SdlEngine sdl(480, 800);
  ASSERT_TRUE(sdl.started()) << sdl.error();
  // Three seconds of sound: it is still playing when the window comes back.
  std::filesystem::copy_file(VEXMAP_ASSETS_DIR "/audio/traffic/caroops.mp3",
                             sdl.folder() / "long.mp3");
  Engine& engine = sdl.engine();
  std::vector<std::string> told;
  engine.events().onSystem([&](const SystemEvent& e) { told.push_back(e.type); });
  // The device opens on a thread of its own; pausing is checked on the open mixer.
  auto* mixer = dynamic_cast<MixerAudio*>(&engine.audio());
  ASSERT_NE(mixer, nullptr);
  for (int i = 0; i < 1000000 && !mixer->settled(); ++i) {
    engine.loop().turn();
    std::this_thread::yield();
  }
  ASSERT_TRUE(mixer->settled());
  int channel = engine.audio().play(engine.audio().loadStream("long.mp3"), {});
  ASSERT_GT(channel, 0);

  pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  engine.loop().turn();
  EXPECT_EQ(Mix_Paused(channel - 1), 1);
  pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
  engine.loop().turn();
  EXPECT_EQ(Mix_Paused(channel - 1), 0);
  EXPECT_EQ(told, (std::vector<std::string>{"applicationSuspend", "applicationResume"}));
}

TEST(SdlLifecycle, ClosingTheWindowEndsTheApp) {
  testing::SdlEngine sdl(480, 800);
  ASSERT_TRUE(sdl.started()) << sdl.error();
  std::vector<std::string> told;
  sdl.engine().events().onSystem([&](const SystemEvent& e) { told.push_back(e.type); });
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  sdl.engine().loop().run();  // returns once the window is closed
  EXPECT_TRUE(sdl.engine().loop().quitting());
  EXPECT_EQ(sdl.engine().loop().exitStatus(), 0);
  EXPECT_EQ(told, std::vector<std::string>{"applicationExit"});
}

// SIGINT and SIGTERM end the app as closing the window does, and the backend says which came.
TEST(SdlLifecycle, AStopSignalEndsTheAppAndIsKept) {
  for (int signal : {SIGTERM, SIGINT}) {
    testing::SdlEngine sdl(480, 800);
    ASSERT_TRUE(sdl.started()) << sdl.error();
    EXPECT_EQ(sdl.backend().stopSignal(), 0);
    std::vector<std::string> told;
    sdl.engine().events().onSystem([&](const SystemEvent& e) { told.push_back(e.type); });
    std::raise(signal);
    sdl.engine().loop().run();  // returns once the signal is seen
    EXPECT_EQ(sdl.engine().loop().exitStatus(), 0);
    EXPECT_EQ(sdl.backend().stopSignal(), signal);
    EXPECT_EQ(told, std::vector<std::string>{"applicationExit"});
  }
}

// However long the wait for input was to be (a script's `wait`, or nothing due at all), a stop
// signal ends it at once: it wakes the wait as work posted to the loop does.
TEST(SdlLifecycle, AStopSignalEndsALongWaitForInput) {
  // On the virtual clock no mixer opens, whose own wake would end the wait as well.
  testing::SdlEngine sdl(480, 800, "software", false, "virtual");
  ASSERT_TRUE(sdl.started()) << sdl.error();
  const Uint32 wake = sdl.backend().wakeEventType();
  sdl.engine().loop().turn();  // takes in whatever start-up queued
  ASSERT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, wake, wake), 0);
  std::raise(SIGTERM);
  // Without the signal's wake this would sleep for the whole minute.
  sdl.backend().waitForInput(60000);
  EXPECT_EQ(sdl.backend().stopSignal(), SIGTERM);
  // A window's wait ends on the event the wake pushes.
  EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, wake, wake), 1);
}

}  // namespace
}  // namespace kiln
