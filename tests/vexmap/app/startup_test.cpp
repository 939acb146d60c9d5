// Start-up on the headless backend: both start paths, with and without the scenes they enter.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <sstream>

#include "kiln/core/json.h"
#include "kiln/core/log.h"
#include "kiln/display/image.h"
#include "kiln/net/background_work.h"
#include "kiln/script/script.h"
#include "startup_fixture.h"
#include "vexmap/app.h"
#include "vexmap/lib/cSettings.h"
#include "vexmap/obj/cNagData.h"
#include "vexmap/requires/AppGlobals.h"
#include "vexmap/requires/modules.h"

namespace vexmap {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

class StartupTest : public testing::StartupTest {
 protected:
  void SetUp() override {
    testing::StartupTest::SetUp();
    copySplashAssets();
  }
  // What the soundboard shows: its tiles, background, Back and STOP buttons and sound switch.
  void copySoundboardAssets() {
    copyAssets({"images/funnysigns.png", "images/bg/indiap.jpg", "images/bg/indial.jpg",
                "images/buttons/back2.png", "images/buttons/stop.png", "images/buttons/mute.png"});
  }
  bool hasInfo(const std::string& message) const {
    auto info = messages("INFO");
    return std::find(info.begin(), info.end(), message) != info.end();
  }
};

// The run's state goes before its engine (as at the end of a run): the engine's messages no
// longer lead to the debug log that went with it, and a line kiln logs then is kiln's alone.
TEST_F(StartupTest, WhenTheRunsStateGoesTheEnginesMessagesNoLongerReachTheDebugLog) {
  copySoundboardAssets();
  ASSERT_TRUE(start(/*simulator=*/true)) << error;
  modules.reset();
  trace.lines.clear();
  EXPECT_NO_THROW(kiln::log(kiln::LogLevel::Warn, "after the run's state"));
  EXPECT_TRUE(trace.of("log").empty());
}

TEST_F(StartupTest, TheDevelopmentPathLoadsEverythingAndOpensOnTheSoundboard) {
  copySoundboardAssets();
  ASSERT_TRUE(start(/*simulator=*/true)) << error;
  EXPECT_TRUE(hasInfo("vexmap 1.0 starting on the development start path, screen 480x800"));
  EXPECT_TRUE(hasInfo("loading modules"));
  EXPECT_TRUE(hasInfo("going to scene:soundboard"));
  EXPECT_EQ(messages("WARN"), std::vector<std::string>{"** Analytics not available on simulator"});
  EXPECT_TRUE(messages("ERROR").empty());
  EXPECT_EQ(cCards::history(), std::vector<std::string>{"soundboard"});
  ASSERT_EQ(trace.of("scene").size(), 1u);
  EXPECT_EQ(trace.of("scene")[0].get("name").asText(), "soundboard");
  EXPECT_TRUE(engine->stage().findById("tile1"));
  EXPECT_TRUE(engine->stage().findById("back"));
  EXPECT_TRUE(AppGlobals::exists());
  EXPECT_TRUE(engine->physics().started());
  // The chrome lettering: frame n is the n-th capital, a space advances 50.
  auto heading = services->textEffects().newText("chrome", "AZ Y");
  ASSERT_TRUE(heading);
  ASSERT_EQ(heading->numChildren(), 3u);
  auto frameOf = [&](std::size_t i) {
    return std::static_pointer_cast<kiln::Sprite>(heading->child(i))->frame();
  };
  EXPECT_EQ(frameOf(0), 1);
  EXPECT_EQ(frameOf(1), 26);
  EXPECT_DOUBLE_EQ(heading->child(2)->x() - heading->child(2)->width() / 2, 86 + 78 + 50);
  EXPECT_DOUBLE_EQ(heading->lineHeight(), 117);  // "P", the tallest
  std::string log = readFile(documents() / "tovtmp" / "debug.txt");
  EXPECT_NE(log.find("INFO: 01/01/2026 00:00:00: going to scene:soundboard\n"), std::string::npos)
      << log;
  EXPECT_EQ(log.find("ERROR: "), std::string::npos) << log;
}

TEST_F(StartupTest, TheDevicePathEntersTheSplashWhoseSetUpLoadsEverything) {
  ASSERT_TRUE(start(/*simulator=*/false)) << error;
  EXPECT_EQ(cCards::history(), std::vector<std::string>{"splash"});
  EXPECT_TRUE(AppGlobals::exists());
  EXPECT_TRUE(cNagData::initialised());
  ASSERT_EQ(trace.of("analytics").size(), 1u);
  EXPECT_EQ(trace.of("analytics")[0].get("text").asText(), "Scene: splash");
  EXPECT_NE(readFile(stateFolder() / "analytics.jsonl").find("\"text\":\"Scene: splash\""),
            std::string::npos);
  EXPECT_TRUE(fs::exists(stateFolder() / "tovtmp" / "debug.txt"));
}

TEST_F(StartupTest, SavedDebugStateIsReadAndThenReplacedForTheRun) {
  writeFile(documents() / "kiln_settings.json", R"({"duckl": 2, "duckwife": false})");
  start(/*simulator=*/true);
  EXPECT_EQ(cSettings::get("duckl"), kiln::Value(2));
  EXPECT_EQ(cDebug::level(), DEBUG__INFO);
  EXPECT_TRUE(cDebug::writeToFile());
}

TEST_F(StartupTest, TheDevelopmentPathOpensOnTheSoundboardAlone) {
  makeEngine(true);
  copySoundboardAssets();
  Options options = testing::offlineOptions();
  options.simulator = true;
  ASSERT_TRUE(startApp(*engine, options, &error)) << error;
  EXPECT_EQ(cCards::history(), std::vector<std::string>{"soundboard"});
  EXPECT_EQ(cCards::getScene("splash"), nullptr);

  auto pass = kiln::runScript(*engine, kiln::parseScript("expect-scene soundboard\n").commands,
                              scriptHooks());
  EXPECT_EQ(pass.status, 0) << pass.message;
  auto fail =
      kiln::runScript(*engine, kiln::parseScript("expect-scene main\n").commands, scriptHooks());
  EXPECT_EQ(fail.status, 1);
  EXPECT_NE(fail.message.find("'main'"), std::string::npos) << fail.message;
  EXPECT_NE(fail.message.find("'soundboard'"), std::string::npos) << fail.message;
}

TEST_F(StartupTest, EngineMessagesAndUncaughtErrorsGoThroughTheDebugLog) {
  makeEngine(true);
  copySoundboardAssets();
  Options options = testing::offlineOptions();
  options.simulator = true;
  ASSERT_TRUE(startApp(*engine, options, &error)) << error;
  trace.lines.clear();
  kiln::log(kiln::LogLevel::Warn, "disk low");
  engine->timers().after(5, [] { throw std::runtime_error("boom"); });
  int later = 0;
  engine->timers().after(6, [&] { ++later; });
  engine->loop().runFor(10);
  EXPECT_EQ(messages("WARN"), std::vector<std::string>{"kiln: disk low"});
  // A message from work off the loop waits for the loop's next turn.
  kiln::BackgroundWork work(engine->loop(), *engine->backend().platform().tasks);
  work.run([] {
    kiln::log(kiln::LogLevel::Info, "download done");
    return std::function<void()>{};
  });
  EXPECT_FALSE(hasInfo("kiln: download done"));
  engine->loop().runFor(0);
  EXPECT_TRUE(hasInfo("kiln: download done"));
  EXPECT_EQ(messages("ERROR"), std::vector<std::string>{"uncaught error in handler: boom"});
  EXPECT_EQ(tracebacks(), 1u);
  EXPECT_EQ(later, 1);
}

// The binary itself: a failed start-up says why on standard error and exits with status 1.
TEST_F(StartupTest, TheBinaryReportsAFailedStartOnStandardError) {
  struct Case {
    const char* flags;
    const char* catalogue;
    const char* message;
  } cases[] = {// The soundboard is the first screen there; this folder lacks its pictures.
               {"--simulator", testing::kMinimalCatalogue,
                "vexmap: couldnt create a spritesheet from file: images/buttons/back2.png"},
               {"", "{\"folders\": ", "vexmap: cJson: check for syntax errors in: file "},
               {"", "{}", "vexmap: cNagData: bad catalogue nags.json: it has no 'folders'"}};
  for (const auto& c : cases) {
    writeFile(root / "resources" / "nags.json", c.catalogue);
    std::string command = std::string(VEXMAP_BINARY) + " --headless " + c.flags + " --resources " +
                          (root / "resources").string() + " --documents " + documents().string() +
                          " --state " + stateFolder().string() + " >" + (root / "out").string() +
                          " 2>" + (root / "err").string();
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << c.flags;
    EXPECT_NE(readFile(root / "err").find(c.message), std::string::npos) << readFile(root / "err");
    EXPECT_NE(readFile(root / "out").find("LOG:\tINFO: "), std::string::npos);
  }
}

// --start NAME: on a device the splash hands over to that screen; the simulator opens on it
// instead of the soundboard. Driven by a script and read from the trace, as a developer would.
TEST_F(StartupTest, TheStartOptionOpensTheNamedScreenOnBothPaths) {
  writeFile(root / "script.txt", "wait 8000\n");
  for (const char* name : {"main", "soundboard", "social", "about"}) {
    for (bool simulator : {false, true}) {
      SCOPED_TRACE(std::string(name) + (simulator ? " on the simulator" : " on a device"));
      fs::remove(root / "trace.jsonl");
      std::string command = std::string(VEXMAP_BINARY) + " --headless --start " + name +
                            (simulator ? " --simulator" : "") + " --documents " +
                            documents().string() + " --state " + stateFolder().string() +
                            " --set reachableDomain=127.0.0.1:9"
                            " --set InnerActive_BASE_URL=http://127.0.0.1:9/simpleM2M/"
                            " --set Graph_BASE_URL=http://127.0.0.1:9/ --script " +
                            (root / "script.txt").string() + " --trace " +
                            (root / "trace.jsonl").string() + " >" + (root / "out").string() +
                            " 2>" + (root / "err").string();
      int status = std::system(command.c_str());
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0) << readFile(root / "err");
      std::vector<std::string> scenes;
      std::istringstream lines(readFile(root / "trace.jsonl"));
      for (std::string line; std::getline(lines, line);) {
        auto parsed = kiln::parseJson(line);
        if (parsed.value && (*parsed.value)["ev"] == kiln::Value("scene"))
          scenes.push_back((*parsed.value)["name"].asText());
      }
      std::vector<std::string> expected{name};
      if (!simulator) expected.insert(expected.begin(), "splash");
      EXPECT_EQ(scenes, expected);
    }
  }
}

// The random draws: a fixed seed on the virtual clock (every run the same), the time on the real
// one (each start its own), the one asked for with --seed; the debug log names it, and the
// engine's lines from before the log was up (the video driver) are in it too.
TEST_F(StartupTest, EachRunNamesItsSeedAndTheRealClockTakesItFromTheTime) {
  copySoundboardAssets();
  auto logOf = [&](const std::string& flags) {
    fs::remove_all(stateFolder());
    // SDL's drivers leave a few kilobytes LeakSanitizer counts; an SDL run is not asked about
    // leaks (a headless one still is).
    std::string env = flags.find("--offscreen") == std::string::npos
                          ? ""
                          : "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 ";
    std::string command = env + std::string(VEXMAP_BINARY) + " " + flags + " --resources " +
                          (root / "resources").string() + " --documents " + documents().string() +
                          " --state " + stateFolder().string() + " >" + (root / "out").string() +
                          " 2>" + (root / "err").string();
    int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << flags << readFile(root / "err");
    return readFile(stateFolder() / "tovtmp" / "debug.txt");
  };
  auto seedIn = [](const std::string& log) -> std::optional<unsigned long> {
    auto at = log.find(": random seed ");
    if (at == std::string::npos) return std::nullopt;
    return std::stoul(log.substr(at + 14));
  };
  EXPECT_EQ(seedIn(logOf("--headless")), 5489u);
  EXPECT_EQ(seedIn(logOf("--headless --seed 42")), 42u);
  EXPECT_EQ(seedIn(logOf("--offscreen --clock virtual --first-frame")), 5489u);
  const auto before = static_cast<unsigned long>(std::time(nullptr));
  std::string real = logOf("--offscreen --first-frame --renderer software");
  const auto after = static_cast<unsigned long>(std::time(nullptr));
  auto seed = seedIn(real);
  ASSERT_TRUE(seed) << real;
  EXPECT_GE(*seed, before);
  EXPECT_LE(*seed, after);
  EXPECT_NE(real.find("kiln: video driver offscreen, renderer software"), std::string::npos)
      << real;
  EXPECT_EQ(readFile(root / "err").find("video driver"), std::string::npos);
}

}  // namespace
}  // namespace vexmap
