// The monkey: a seeded random user drives the whole app on the headless backend, on both start
// paths and on three screens (480x800, 1080x1920, and 480x800 started turned), and then checks
// what must hold after any run (run_invariants.h). A crash or a sanitizer report ends the test.
// A failed case writes its script, which replays the run exactly:
//   vexmap --headless [--simulator] --size WxH [--landscape] --script FILE --trace t.jsonl
//
// More seeds, for a hunt:  VEXMAP_MONKEY_SEEDS=100-400 build/tests/monkey/monkey_test
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "app_fixture.h"
#include "kiln/backend/headless/headless_backend.h"
#include "kiln/core/json.h"
#include "kiln/script/script.h"
#include "monkey_user.h"
#include "run_invariants.h"
#include "vexmap/app.h"
#include "vexmap/lib/cCards.h"
#include "vexmap/lib/utility.h"
#include "vexmap/requires/AppGlobals.h"
#include "vexmap/requires/modules.h"
#include "vexmap/scene/main.h"

namespace {

namespace fs = std::filesystem;

constexpr int kActions = 3000;                  // per seed
constexpr int kFinalWaitMs = 60000;             // long enough for anything the last action set off
constexpr int kHomeRounds = 8;                  // of the way back, to the main screen
constexpr const char* kHomeWait = "wait 2000";  // a round's wait: every screen change is shorter

// Every screen of the app.
const std::vector<std::string> kScreens = {"about",  "ad",     "input",     "main",
                                           "social", "splash", "soundboard"};

struct MonkeyCase {
  std::uint64_t seed;
  bool simulator;  // the development start path
  int width, height;
  bool landscape;
};

void PrintTo(const MonkeyCase& c, std::ostream* out) {
  *out << "seed " << c.seed << (c.simulator ? " --simulator" : "") << " --size " << c.width << "x"
       << c.height << (c.landscape ? " --landscape" : "");
}

std::string caseName(const ::testing::TestParamInfo<MonkeyCase>& info) {
  const MonkeyCase& c = info.param;
  return std::string(c.simulator ? "simulator" : "device") + "_" + std::to_string(c.width) + "x" +
         std::to_string(c.height) + (c.landscape ? "_landscape" : "") + "_seed" +
         std::to_string(c.seed);
}

// Why the main screen's navigator is not at rest, or "": only asked of a main screen that shows
// with its overlay closed and still (elsewhere the navigator is rightly paused or up).
std::string navigatorUnrest() {
  auto main = std::dynamic_pointer_cast<vexmap::cMainScene>(vexmap::cCards::getScene("main"));
  if (!main || !main->objects.nagger || vexmap::cCards::getCurrentSceneName() != "main" ||
      main->optionsOpen || main->inAnim)
    return "";
  const vexmap::cNagger& nagger = *main->objects.nagger;
  if (nagger.playing) return "a nag is still playing";
  if (nagger.paused) return "the navigator is still paused";
  if (nagger.objs.car->isVisible()) return "the car is still up";
  if (nagger.objs.car->isOpen) return "the bonnet is still open";
  if (nagger.objs.dash->y() != nagger.objs.dashY) return "the dashboard is not back in place";
  if (nagger.objs.button->paused || nagger.objs.hoodRelease->paused)
    return "a navigator button still ignores taps";
  return "";
}

// A soak (scripts/soak): VEXMAP_MONKEY_SOAK=1 runs the hunt's seeds alone, and fails every trap.
bool soak() {
  const char* soak = std::getenv("VEXMAP_MONKEY_SOAK");
  return soak && std::string(soak) == "1";
}

class Monkey : public vexmap::testing::AppTest, public ::testing::WithParamInterface<MonkeyCase> {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // The app's draws as a fresh process makes them, so that each case replays exactly.
    vexmap::utility::random().seed(std::mt19937::default_seed);
  }

  // Starts the app as `vexmap --headless` would, on the app's own resources.
  bool startApp(const MonkeyCase& c, std::string* error) {
    kiln::EngineConfig config;
    config.width = c.landscape ? vexmap::kContentHeight : vexmap::kContentWidth;
    config.height = c.landscape ? vexmap::kContentWidth : vexmap::kContentHeight;
    config.deviceWidth = c.landscape ? c.height : c.width;
    config.deviceHeight = c.landscape ? c.width : c.height;
    config.device.simulator = c.simulator;
    config.device.appName = "vexmap";
    config.device.resources = VEXMAP_ASSETS_DIR;
    config.device.documents = documents().string();
    config.device.state = stateFolder().string();
    useEngine(std::make_unique<kiln::Engine>(std::make_unique<kiln::HeadlessBackend>(c.landscape),
                                             config));
    trace.attach(engine->trace());
    if (!engine->start(error)) return false;
    vexmap::Options options = vexmap::testing::offlineOptions();
    options.headless = true;
    options.simulator = c.simulator;
    options.landscape = c.landscape;
    options.width = c.width;
    options.height = c.height;
    return vexmap::startApp(*engine, options, error);
  }

  // Runs one script line as the binary's script would; false when it could not run.
  bool perform(const std::string& line) {
    script += line + "\n";
    auto parsed = kiln::parseScript(line);
    if (!parsed.ok()) {
      ADD_FAILURE() << "the monkey wrote a line that does not read: " << parsed.error;
      return false;
    }
    auto result = kiln::runScript(*engine, parsed.commands, vexmap::scriptHooks());
    if (result.status != 0) ADD_FAILURE() << "'" << line << "' failed: " << result.message;
    return result.status == 0;
  }

  void keepScript(const MonkeyCase& c) {
    fs::path folder = fs::path(VEXMAP_MONKEY_FAILED_DIR);
    fs::create_directories(folder);
    fs::path file = folder / (caseName({c, 0}) + ".txt");
    std::ofstream(file) << script;
    ADD_FAILURE() << "replay: vexmap --headless" << (c.simulator ? " --simulator" : "")
                  << " --size " << c.width << "x" << c.height << (c.landscape ? " --landscape" : "")
                  << " --script " << file << " --trace trace.jsonl";
  }

  // Plays `actions` of the seed's monkey on the headless app, then a final wait; false when
  // the app does not start (with `skipped` set where its first screen is still to come).
  bool playMonkey(const MonkeyCase& c, int actions, int finalWaitMs = kFinalWaitMs) {
    std::string error;
    if (!startApp(c, &error)) {
      // A start path whose first screen is still to come ends at once: the case runs the day
      // that screen lands.
      if (auto scene = monkey::missingScene(error); scene && !vexmap::cCards::getScene(*scene))
        skipped = "this start path has no first screen yet: " + error;
      else
        ADD_FAILURE() << "start-up failed: " << error;
      return false;
    }
    monkey::User user(c.seed);
    int done = 0;
    bool ran = true;
    for (; done < actions && ran && !engine->loop().quitting(); ++done) {
      auto ids = monkey::shownIds(engine->stage());
      bool typing = engine->keyboard().focus() != nullptr;
      for (const auto& line :
           user.nextAction(engine->stage().width(), engine->stage().height(), ids, typing))
        if (!(ran = perform(line)) || engine->loop().quitting()) break;
    }
    if (ran && !engine->loop().quitting()) ran = headHome();
    if (ran && !engine->loop().quitting()) ran = perform("wait " + std::to_string(finalWaitMs));
    EXPECT_EQ(engine->loop().exitStatus(), 0) << "after " << done << " actions";
    return true;
  }

  // No screen is a trap: the way back (the back key, or the screen's own back button) leads to
  // the main screen within kHomeRounds rounds. A run that never reached the main screen has
  // nowhere to go back to: that is said, and failed only in the soak (VEXMAP_MONKEY_SOAK=1),
  // which asks it of every run. False when a line could not run.
  bool headHome() {
    auto shown = [] { return vexmap::cCards::getCurrentSceneName().value_or(""); };
    for (int round = 0; round < kHomeRounds && shown() != "main"; ++round)
      for (const char* line : {"key back", "tap-shown back", kHomeWait})
        if (!perform(line)) return false;
    if (shown() == "main" || engine->loop().quitting()) return true;
    std::string why = "a trap: the main screen is not reached again from " + shown() + " within " +
                      std::to_string(kHomeRounds) + " rounds of the way back";
    if (monkey::visitsPerScreen(trace.lines).count("main") || soak())
      ADD_FAILURE() << why;
    else
      std::printf("%s (the main screen was never reached)\n", why.c_str());
    return true;
  }

  // Prints how often each screen came up and, in a long run that reached the main screen (from
  // where every screen can be reached), checks that none was left out. The splash screen shows
  // only as the device's start path begins.
  void checkVisits(const MonkeyCase& c, const std::vector<kiln::Table>& lines, int actions) {
    auto visits = monkey::visitsPerScreen(lines);
    std::printf("visits: %s\n", monkey::visitsText(visits, kScreens).c_str());
    if (actions < kActions || !visits.count("main")) return;
    for (const auto& screen : kScreens)
      if (!c.simulator || screen != "splash") {
        EXPECT_GT(visits[screen], 0) << "the " << screen << " screen was never visited";
      }
  }

  // Checks every invariant on a trace; the navigator's rest only where the app is at hand.
  void checkInvariants(
      const std::vector<kiln::Table>& lines,
      std::function<std::string()> unrest = [] { return std::string(); }) {
    monkey::Run run{
        lines, [](const std::string& scene) { return vexmap::cCards::getScene(scene) != nullptr; },
        std::move(unrest)};
    for (const auto& invariant : monkey::kInvariants) {
      std::string why = invariant.broken(run);
      EXPECT_EQ(why, "") << invariant.name;
    }
  }

  std::string script;
  std::string skipped;
};

TEST_P(Monkey, RandomUseBreaksNothing) {
  const MonkeyCase& c = GetParam();
  if (!playMonkey(c, kActions)) {
    if (!skipped.empty()) GTEST_SKIP() << skipped;
    return;
  }
  checkInvariants(trace.lines, navigatorUnrest);
  checkVisits(c, trace.lines, kActions);
  if (HasFailure()) keepScript(c);
}

// Seeds that found faults, each with what it found, kept so that the fault stays found
// (seeds 1 and 2 run anyway: seed 1 found a soundboard tile playing over a nag that the back
// key had left playing from an earlier visit, and over the main screen's nag behind the
// options).
const std::vector<std::uint64_t> kFaultSeeds = {
    19,   // two nags at once: a tile's nag over one the back key had left playing (turned)
    52,   // two nags at once: a tile's nag left playing by the back key, and a second over it
    75,   // two nags at once: one nag clip over another at 480x800 (found in the 1-300 hunt)
    130,  // two nags at once: a BACK taken into the change before it dropped a tile's nag unstopped
    158,  // two nags at once: a nag started under the options overlay as it came up
    178,  // two nags at once: the same, at 480x800 started turned
};

// The seeds given, and those of VEXMAP_MONKEY_SEEDS=FIRST-LAST; the soak's alone in a soak.
std::vector<std::uint64_t> seedsOf(std::vector<std::uint64_t> seeds) {
  if (soak()) seeds.clear();
  unsigned long long first = 0, last = 0;
  if (const char* hunt = std::getenv("VEXMAP_MONKEY_SEEDS");
      hunt && std::sscanf(hunt, "%llu-%llu", &first, &last) == 2)
    for (auto seed = first; seed <= last; ++seed)
      if (std::find(seeds.begin(), seeds.end(), seed) == seeds.end()) seeds.push_back(seed);
  return seeds;
}

// The seeds every run takes, those that found faults, and the hunt's.
std::vector<MonkeyCase> allCases() {
  std::vector<std::uint64_t> seeds{1, 2};
  seeds.insert(seeds.end(), kFaultSeeds.begin(), kFaultSeeds.end());
  std::vector<MonkeyCase> cases;
  for (bool simulator : {false, true})
    for (auto seed : seedsOf(seeds)) {
      cases.push_back({seed, simulator, 480, 800, false});
      cases.push_back({seed, simulator, 1080, 1920, false});
      cases.push_back({seed, simulator, 480, 800, true});
    }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Seeds, Monkey, ::testing::ValuesIn(allCases()), caseName);

// The same monkey on the real binary, offscreen on the software renderer and the virtual
// clock: the headless run writes the script, the binary replays it and its trace is checked.
// Faults of drawing (a crash after a turn, say) show only here. Short runs of a few seeds: the
// headless runs carry the volume.
constexpr int kOffscreenActions = 100;
constexpr int kOffscreenFinalWaitMs = 20000;  // every sound is shorter: drawn frames cost

class MonkeyOffscreen : public Monkey {};

TEST_P(MonkeyOffscreen, RandomUseOnTheSoftwareRendererBreaksNothing) {
  const MonkeyCase& c = GetParam();
  if (!playMonkey(c, kOffscreenActions, kOffscreenFinalWaitMs)) {
    if (!skipped.empty()) GTEST_SKIP() << skipped;
    return;
  }
  fs::path folder = root / "offscreen";
  fs::create_directories(folder);
  std::ofstream(folder / "script.txt") << script;
  std::string command =
      std::string("'") + VEXMAP_BINARY + "' --offscreen --clock virtual" + " --renderer software" +
      (c.simulator ? " --simulator" : "") + " --size " + std::to_string(c.width) + "x" +
      std::to_string(c.height) + (c.landscape ? " --landscape" : "") + " --resources '" +
      VEXMAP_ASSETS_DIR + "' --documents '" + (folder / "d").string() + "' --state '" +
      (folder / "s").string() + "' --set reachableDomain=127.0.0.1:9 --script '" +
      (folder / "script.txt").string() + "' --trace '" + (folder / "trace.jsonl").string() +
      "' >'" + (folder / "out").string() + "' 2>&1 </dev/null";
  int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the binary ended with " << status << ":\n"
      << vexmap::testing::readFile(folder / "out").substr(0, 4000);
  std::vector<kiln::Table> lines;
  std::ifstream in(folder / "trace.jsonl");
  for (std::string line; std::getline(in, line);) {
    auto parsed = kiln::parseJson(line);
    if (parsed.value && parsed.value->isTable()) lines.push_back(parsed.value->asTable());
  }
  EXPECT_FALSE(lines.empty()) << "no trace";
  checkInvariants(lines);
  checkVisits(c, lines, kOffscreenActions);
  if (HasFailure()) {
    ADD_FAILURE() << "replay offscreen: vexmap --offscreen --clock virtual --renderer software";
    keepScript(c);
  }
}

std::vector<MonkeyCase> offscreenCases() {
  std::vector<MonkeyCase> cases;
  for (bool simulator : {false, true})
    for (std::uint64_t seed : seedsOf({1, 2})) {
      cases.push_back({seed, simulator, 480, 800, false});
      cases.push_back({seed, simulator, 1080, 1920, false});
      cases.push_back({seed, simulator, 480, 800, true});
    }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Software, MonkeyOffscreen, ::testing::ValuesIn(offscreenCases()),
                         caseName);

}  // namespace
