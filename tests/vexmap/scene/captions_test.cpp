// Captions and the mute, through the trace as a player meets them: the words of each clip on the
// main screen and the soundboard, the options' switch, the M key and the sound switches.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kiln/backend/headless/headless_audio.h"
#include "kiln/core/json.h"
#include "kiln/services/advert.h"
#include "startup_fixture.h"
#include "vexmap/lib/cSettings.h"
#include "vexmap/obj/cCaptions.h"
#include "vexmap/obj/cMainOptions.h"
#include "vexmap/obj/cNagData.h"
#include "vexmap/obj/cSoundSwitch.h"
#include "vexmap/scene/main.h"
#include "vexmap/scene/soundboard.h"

namespace vexmap {
namespace {

constexpr double kMainAt = 7000;    // the splash hands over without a touch
constexpr double kNagOver = 20000;  // longer than any direction and nag together

bool apart(const kiln::Bounds& a, const kiln::Bounds& b) {
  return a.xMax <= b.xMin || b.xMax <= a.xMin || a.yMax <= b.yMin || b.yMax <= a.yMin;
}

class CaptionsTest : public testing::StartupTest {
 protected:
  void SetUp() override {
    testing::StartupTest::SetUp();
    linkAppAssets();
  }
  // Starts the app afresh (the documents folder stays), on a machine with or without a sound
  // device, and waits for its first screen.
  void begin(bool soundDevice, bool simulator = false, double w = 480, double h = 800) {
    resetModules();
    makeEngine(simulator, w, h);
    auto* audio = dynamic_cast<kiln::TimedAudio*>(&engine->audio());
    ASSERT_TRUE(audio);
    audio->setHasDevice(soundDevice);
    Options options = testing::offlineOptions();
    options.headless = true;
    options.simulator = simulator;
    ASSERT_TRUE(startApp(*engine, options, &error)) << error;
    if (!simulator) runTo(kMainAt);
    main = std::dynamic_pointer_cast<cMainScene>(cCards::getScene("main"));
  }
  // The trace lines of one kind, from `since` on; of the spoken clips only, for sounds.
  std::vector<kiln::Table> lines(const char* ev, double since = 0) const {
    std::vector<kiln::Table> out;
    for (const auto& line : trace.of(ev)) {
      if (line.get("t").asNumber() < since) continue;
      std::string file = line.get("file").asText();
      bool sound = std::string(ev).rfind("sound.", 0) == 0;
      if (sound && file.rfind("audio/directions/", 0) != 0 && file.rfind("audio/nags/", 0) != 0)
        continue;
      out.push_back(line);
    }
    return out;
  }
  kiln::Value stored(const char* key) const {
    auto decoded = kiln::parseJson(testing::readFile(documents() / cSettings::filename));
    return decoded.value && decoded.value->isTable() ? (*decoded.value)[key] : kiln::Value();
  }
  bool muteShown(const char* scene) const {
    auto widget = std::dynamic_pointer_cast<cToggleWidget>(engine->stage().findById("mute"));
    EXPECT_TRUE(widget) << "no sound switch on " << scene;
    return widget && widget->getToggled();
  }

  std::shared_ptr<cMainScene> main;
};

// Without a sound device captions are on by themselves: the direction's words show from the
// moment its clip starts until the moment it ends, then the nag's, each traced with its text.
TEST_F(CaptionsTest, EachClipOfANagIsCaptionedFromItsStartToItsEnd) {
  begin(/*soundDevice=*/false);
  double tapped = engine->now();
  script("tap-id nagButton\nwait " + std::to_string(int(kNagOver)) + "\n");
  auto played = lines("sound.play", tapped);
  auto ended = lines("sound.end", tapped);
  auto shown = lines("caption.show", tapped);
  auto hidden = lines("caption.hide", tapped);
  ASSERT_EQ(played.size(), 2u);
  ASSERT_EQ(ended.size(), 2u);
  ASSERT_EQ(shown.size(), 2u);
  ASSERT_EQ(hidden.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    std::string text = cCaptions::textOf(played[i].get("file").asText());
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(shown[i].get("text").asText(), text);
    EXPECT_EQ(hidden[i].get("text").asText(), text);
    EXPECT_EQ(shown[i].get("t").asNumber(), played[i].get("t").asNumber());
    EXPECT_EQ(hidden[i].get("t").asNumber(), ended[i].get("t").asNumber());
  }
  EXPECT_FALSE(main->objects.caption->isVisible());
}

// Until the switch is first used captions follow the device; once used, the choice is kept,
// written at once and held at the next start, and a nag speaks with captions or without.
TEST_F(CaptionsTest, TheOptionsSwitchFlipsCaptionsAndTheChoiceOutlastsTheDevice) {
  for (bool soundDevice : {true, false}) {
    SCOPED_TRACE(soundDevice ? "with a sound device" : "without one");
    std::filesystem::remove_all(documents());
    begin(soundDevice);
    EXPECT_EQ(cCaptions::enabled(), !soundDevice);
    script("key menu\nwait 2000\n");
    auto options = cMainOptions::get();
    EXPECT_EQ(options->objects.captionsState->text(), soundDevice ? "OFF" : "ON");
    script("tap-id optCaptions\n");
    EXPECT_EQ(cCaptions::enabled(), soundDevice);
    EXPECT_EQ(options->objects.captionsState->text(), soundDevice ? "ON" : "OFF");
    EXPECT_EQ(stored(cSettings::captionsKey), kiln::Value(soundDevice));

    begin(!soundDevice);  // the next start, on a machine the other way about
    EXPECT_EQ(cCaptions::enabled(), soundDevice);
    double tapped = engine->now();
    script("tap-id nagButton\nwait " + std::to_string(int(kNagOver)) + "\n");
    EXPECT_EQ(lines("sound.play", tapped).size(), 2u);
    EXPECT_EQ(lines("caption.show", tapped).size(), soundDevice ? 2u : 0u);
  }
}

// Whatever the words, the strip covers neither the risen car (its lamps with it), NAG ME, the
// sound switch nor the banner, and stays on the screen: upright, sideways and on a large screen.
// Sideways the risen car itself stands clear of the banner's strip, its bonnet open or shut; the
// sound switch makes way for the options overlay.
TEST_F(CaptionsTest, TheCaptionAndTheCarLeaveEachOtherAndTheControlsClear) {
  struct Case {
    double w, h;
  } cases[] = {{480, 800}, {800, 480}, {1080, 1920}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.w)) + "x" + std::to_string(int(c.h)));
    begin(/*soundDevice=*/false, /*simulator=*/false, c.w, c.h);
    const cScreen& screen = utility::Screen();
    auto box = [&](const std::string& id) {
      auto object = engine->stage().findById(id);
      EXPECT_TRUE(object) << id;
      return object ? object->contentBounds() : kiln::Bounds{};
    };
    kiln::Bounds nagButton = box("nagButton");
    kiln::Bounds sound = box("mute");
    kiln::Bounds banner = box(kiln::AdvertService::kBannerId);
    for (const char* id : {"nagButton", "hoodRelease", kiln::AdvertService::kBannerId})
      EXPECT_TRUE(apart(sound, box(id))) << "the sound switch and " << id;
    script("tap-id nagButton\nwait 600\n");
    kiln::Bounds car = main->objects.nagger->objs.car->contentBounds();
    EXPECT_GE(car.yMin, banner.yMax) << "the risen car under the banner's strip";
    EXPECT_TRUE(apart(car, sound)) << "the car and the sound switch";
    auto& strip = *main->objects.caption;
    for (const char* kind : {"directions", "nags"}) {
      for (const auto& clip : cNagData::data()[kind].asList()) {
        std::string text = clip["text"].asText();
        SCOPED_TRACE(text);
        strip.show(text);
        kiln::Bounds words = strip.contentBounds();
        EXPECT_TRUE(apart(words, car)) << "the car";
        EXPECT_TRUE(apart(words, nagButton)) << "NAG ME";
        EXPECT_TRUE(apart(words, sound)) << "the sound switch";
        EXPECT_TRUE(apart(words, banner)) << "the banner";
        EXPECT_GE(words.xMin, screen.x);
        EXPECT_GE(words.yMin, screen.y);
        EXPECT_LE(words.xMax, screen.x + screen.w);
        EXPECT_LE(words.yMax, screen.y + screen.h);
      }
    }
    script("wait " + std::to_string(int(kNagOver)) + "\ntap-id hoodRelease\nwait 2500\n");
    ASSERT_TRUE(main->optionsOpen);
    EXPECT_GE(main->objects.nagger->objs.car->contentBounds().yMin, banner.yMax)
        << "the car with its bonnet open";
    EXPECT_FALSE(main->objects.sound->isVisible()) << "away under the overlay's controls";
    script("tap-id optBack\nwait 2000\n");
    ASSERT_FALSE(main->optionsOpen);
    EXPECT_TRUE(main->objects.sound->isVisible());
  }
}

// M and the sound switches mute every sound at once, on every screen, and keep it for the next
// start, where nothing is heard from the first sound on. A muted nag still runs its course,
// captioned.
TEST_F(CaptionsTest, TheMuteSilencesAtOnceOnEveryScreenAndHoldsAtTheNextStart) {
  begin(/*soundDevice=*/false);
  EXPECT_FALSE(muteShown("main"));
  double pressed = engine->now();
  script("key m\n");
  EXPECT_TRUE(engine->audio().muted());
  ASSERT_EQ(trace.of("sound.mute").size(), 1u);
  EXPECT_EQ(trace.of("sound.mute")[0].get("t").asNumber(), pressed);
  EXPECT_EQ(stored(cSettings::muteKey), kiln::Value(true));
  EXPECT_TRUE(muteShown("main"));
  EXPECT_EQ(cCards::getCurrentSceneName(), "main") << "M does nothing else";

  double tapped = engine->now();
  script("tap-id nagButton\nwait " + std::to_string(int(kNagOver)) + "\n");
  EXPECT_EQ(lines("sound.end", tapped).size(), 2u);
  EXPECT_EQ(lines("caption.show", tapped).size(), 2u);

  // The About music: heard again at once, and silenced at once.
  script("key menu\nwait 1200\ntap-id optInfo\nwait 1000\nexpect-scene about\nkey m\n");
  EXPECT_FALSE(engine->audio().muted());
  script("key m\n");
  EXPECT_TRUE(engine->audio().muted());
  EXPECT_EQ(cCards::getCurrentSceneName(), "about");
  EXPECT_TRUE(trace.of("sound.stop").empty()) << "muting stops nothing";

  // The soundboard's switch shows the same choice and flips it.
  script(
      "key back\nwait 1000\nkey menu\nwait 1200\ntap-id optSounds\nwait 600\n"
      "expect-scene soundboard\n");
  EXPECT_TRUE(muteShown("soundboard"));
  script("tap-id mute\n");
  EXPECT_FALSE(engine->audio().muted());
  script("tap-id mute\n");
  EXPECT_TRUE(engine->audio().muted());

  begin(/*soundDevice=*/false);
  auto first = std::find_if(trace.lines.begin(), trace.lines.end(), [](const kiln::Table& l) {
    return l.get("ev").asText() == "sound.mute" || l.get("ev").asText() == "sound.play";
  });
  ASSERT_NE(first, trace.lines.end());
  EXPECT_EQ(first->get("ev").asText(), "sound.mute") << "muted before the splash's horn";
  EXPECT_TRUE(engine->audio().muted());
  EXPECT_TRUE(muteShown("main"));
}

// An M typed into a text box is a letter: the sound stays as it was.
TEST_F(CaptionsTest, AnMTypedIntoATextBoxDoesNotMute) {
  begin(/*soundDevice=*/true);
  script(
      "key menu\nwait 2000\ntap-id optFacebook\nwait 500\ntap-id nagField\nwait 500\n"
      "tap-id textBox\nwait 100\n");
  ASSERT_TRUE(engine->keyboard().textInputActive());
  engine->key("m");
  EXPECT_FALSE(engine->audio().muted());
  EXPECT_TRUE(trace.of("sound.mute").empty());
}

}  // namespace
}  // namespace vexmap
