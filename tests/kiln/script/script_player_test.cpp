// The script player on the virtual clock: a script played from the loop's own turns (as in a
// browser, where nobody may run the loop but the page) does what runScript does, at the same
// times, and ends once, saying how.
#include "kiln/script/script_player.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kiln/display/shapes.h"
#include "support/headless_engine.h"

namespace kiln {
namespace {

// Plays commands from a parsed script; records how the play ended, and how often.
struct Play {
  std::vector<ScriptCommand> commands;
  std::size_t at = 0;
  int ends = 0;
  std::optional<ScriptResult> result;

  void start(ScriptPlayer& player, const std::string& text) {
    auto parsed = parseScript(text);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    commands = parsed.commands;
    at = 0;
    player.play(
        [this](ScriptCommand* c) {
          if (at == commands.size()) return false;
          *c = commands[at++];
          return true;
        },
        [this](const ScriptResult& r) {
          ++ends;
          result = r;
        });
  }
};

// A pad over the whole screen that notes each touch: its phase, where and when.
std::vector<std::string>* watchTouches(Engine& engine, std::vector<std::string>* seen) {
  auto pad = std::make_shared<Rect>(480, 800);
  pad->setPosition(240, 400);
  pad->setId("pad");
  engine.stage().root()->insert(pad);
  pad->addEventListener("touch", [&engine, seen](TouchEvent& e) {
    seen->push_back(e.phase + " " + std::to_string(static_cast<int>(e.x)) + " at " +
                    std::to_string(engine.now()));
    return true;
  });
  engine.events().onKey([&engine, seen](const KeyEvent& k) {
    if (k.phase == "down")
      seen->push_back("key " + k.keyName + " at " + std::to_string(engine.now()));
    return true;
  });
  return seen;
}

TEST(ScriptPlayer, PlaysFromTheLoopsTurnsAtTheTimesRunScriptKeeps) {
  const std::string script =
      "wait 100\ntap 30 40\ndrag 0 0 90 0 50\nkey back\nwait 250\ntap-id pad\nwait 16\n";
  // What the same script does when it runs the loop itself.
  auto reference = testing::makeHeadlessEngine();
  std::vector<std::string> wanted;
  watchTouches(*reference, &wanted);
  ASSERT_EQ(runScript(*reference, parseScript(script).commands, {}).status, 0);

  auto engine = testing::makeHeadlessEngine();
  std::vector<std::string> seen;
  watchTouches(*engine, &seen);
  ScriptPlayer player(*engine, {});
  Play play;
  play.start(player, script);
  EXPECT_TRUE(player.playing());
  EXPECT_TRUE(seen.empty()) << "the play starts on a later turn, not inside play()";
  // The loop runs on as a browser would run it: in frames, never inside a command.
  for (int frame = 0; frame < 120 && player.playing(); ++frame)
    engine->loop().runFor(RunLoop::kFrameMs);
  EXPECT_FALSE(player.playing());
  EXPECT_EQ(seen, wanted);
  EXPECT_EQ(seen.size(), 10u);  // two taps of two touches, a drag of five, a key
  ASSERT_EQ(play.ends, 1);
  EXPECT_EQ(play.result->status, 0) << play.result->message;
  // Run on: it ends once.
  engine->loop().runFor(1000);
  EXPECT_EQ(play.ends, 1);
}

TEST(ScriptPlayer, AFailedCommandEndsThePlayWithItsStatusAndRunsNothingAfterIt) {
  struct Case {
    const char* failing;  // the second command
    int status;
    const char* message;
  } cases[] = {
      {"expect-scene about", 1, "line 2: expected scene 'about' but the scene shown is 'main'"},
      {"tap-id nothing", 1, "line 2: no visible object with id 'nothing'"},
      {"type lost", 1, "line 2: no text box has the keyboard focus"},
      {"expect-scene boom", 2, "the script stopped on an error: the scene cannot be told"},
  };
  for (const auto& c : cases) {
    auto engine = testing::makeHeadlessEngine();
    std::vector<std::string> seen;
    watchTouches(*engine, &seen);
    ScriptHooks hooks{.currentScene = [] { return std::string("main"); }};
    if (std::string(c.failing) == "expect-scene boom")
      hooks.currentScene = []() -> std::string {
        throw std::runtime_error("the scene cannot be told");
      };
    ScriptPlayer player(*engine, hooks);
    Play play;
    play.start(player, std::string("wait 10\n") + c.failing + "\ntap 5 5\n");
    engine->loop().runFor(1000);
    ASSERT_EQ(play.ends, 1) << c.failing;
    EXPECT_EQ(play.result->status, c.status) << c.failing;
    EXPECT_EQ(play.result->message, c.message);
    EXPECT_TRUE(seen.empty()) << c.failing << ": the tap after it ran";
    EXPECT_FALSE(engine->loop().quitting()) << "the caller decides what a failure ends";
  }
}

TEST(ScriptPlayer, QuitEndsThePlayAndTheRun) {
  auto engine = testing::makeHeadlessEngine();
  std::vector<std::string> seen;
  watchTouches(*engine, &seen);
  ScriptPlayer player(*engine, {});
  Play play;
  play.start(player, "wait 20\nquit\ntap 5 5\n");
  engine->loop().runFor(1000);
  ASSERT_EQ(play.ends, 1);
  EXPECT_EQ(play.result->status, 0);
  EXPECT_TRUE(engine->loop().quitting());
  EXPECT_EQ(engine->loop().exitStatus(), 0);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(play.at, 2u) << "nothing after quit is read";
}

TEST(ScriptPlayer, APlayerGoneMidWaitPlaysNothingMore) {
  auto engine = testing::makeHeadlessEngine();
  std::vector<std::string> seen;
  watchTouches(*engine, &seen);
  Play play;
  {
    ScriptPlayer player(*engine, {});
    play.start(player, "wait 100\ntap 5 5\n");
    engine->loop().runFor(50);
    // A drag under way is cut the same way; a second play replaces the first.
    play.start(player, "drag 0 0 100 0 100\ntap 5 5\n");
    engine->loop().runFor(50);
  }
  engine->loop().runFor(1000);
  EXPECT_EQ(play.ends, 0);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), "began 0 at 50.000000");
  EXPECT_EQ(seen.back().rfind("moved", 0), 0u) << seen.back();
  EXPECT_EQ(engine->timers().pendingCount(), 0u);
}

}  // namespace
}  // namespace kiln
