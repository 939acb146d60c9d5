// A headless engine whose resource folder holds some of the app's real sounds, so that each
// plays for its real duration on the virtual clock.
#pragma once

#include "app_fixture.h"
#include "kiln/audio/sound_file.h"

namespace vexmap::testing {

inline const char* kShort = "audio/effect/chink.mp3";    // about half a second
inline const char* kHorn = "audio/traffic/honk.mp3";     // a little longer
inline const char* kLong = "audio/traffic/caroops.mp3";  // three seconds

class SoundTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    for (const char* file : {kShort, kHorn, kLong}) {
      fs::create_directories((root / "resources" / file).parent_path());
      fs::copy_file(fs::path(VEXMAP_ASSETS_DIR) / file, root / "resources" / file);
    }
    startLog(DEBUG__INFO);
  }
  // The duration the headless audio gives a sound.
  double duration(const char* file) {
    std::string error;
    auto info = kiln::probeSound((root / "resources" / file).string(), &error);
    EXPECT_TRUE(info) << error;
    return info ? info->durationMs : 0;
  }
  // (t, ev, file) of each sound line of the trace.
  std::vector<std::tuple<double, std::string, std::string>> sounds() const {
    std::vector<std::tuple<double, std::string, std::string>> out;
    for (const auto& l : trace.lines) {
      std::string ev = l.get("ev").asText();
      if (ev.rfind("sound.", 0) == 0)
        out.emplace_back(l.get("t").asNumber(), ev, l.get("file").asText());
    }
    return out;
  }
  void run(double ms) { engine->loop().runFor(ms); }
};

}  // namespace vexmap::testing
