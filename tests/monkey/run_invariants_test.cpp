// The monkey's checks find what they look for, in small traces made for each.
#include "run_invariants.h"

#include <gtest/gtest.h>

namespace monkey {
namespace {

// Builds small traces by hand and checks that the invariants answer as expected, and that visits
// to screens are counted and printed. The builders make one trace line each, with the keys that
// the checks read; check() finds an invariant by its name and runs it over a trace. A table of
// cases pairs each trace with part of the expected answer.
kiln::Table sound(double t, const char* ev, int channel, const char* file) {
  return kiln::Table{{"t", t}, {"ev", ev}, {"channel", channel}, {"file", file}};
}

// The ERROR level and the marker text are both needed for handlerFailed to look at the line. It
// searches for the marker anywhere in the text and answers with what follows, so the stamp in
// front does not matter.
kiln::Table uncaught(double t, const std::string& why) {
  return kiln::Table{{"t", t},
                     {"ev", "log"},
                     {"level", "ERROR"},
                     {"text", "ERROR: 01/01/2026 00:00:00: uncaught error in handler: " + why}};
}

// The folder decides how the overlap check treats a clip: the first two count as nag clips, while
// the horn is in neither folder and may sound over them.
const char* kDirection = "audio/directions/left.mp3";
const char* kNag = "audio/nags/sheep.mp3";
const char* kHorn = "audio/traffic/honk.mp3";

kiln::Table scene(double t, const char* name) {
  return kiln::Table{{"t", t}, {"ev", "scene"}, {"name", name}};
}

// Returns the invariant's answer, "" when it holds. The name must match a row of kInvariants
// exactly.
std::string check(const char* invariant, const std::vector<kiln::Table>& trace) {
  // Only "main" exists here, so a failed move to "soundboard" is excused and one to "main" is
  // reported. Run holds a reference to the trace, which must outlive it.
  Run run{trace, [](const std::string& scene) { return scene == "main"; }};
  for (const auto& i : kInvariants)
    if (std::string(i.name) == invariant) return i.broken(run);
  // Without this a misspelt name would return "" and pass every case that expects no fault.
  ADD_FAILURE() << "no invariant named " << invariant;
  return "";
}

// Faulty traces sit beside sound ones that differ little, so a check that reports too much fails
// here as well as one that reports too little.
TEST(RunInvariants, EachFindsItsFaultAndPassesASoundRun) {
  const char* kSounds = "every sound that plays ends or is stopped";
  const char* kOverlap = "a nag's clips never overlap";
  const char* kHandler = "no handler fails";
  const char* kOverlay = "the overlay sounds only on the main screen";
  struct Case {
    const char* what;
    const char* invariant;
    std::vector<kiln::Table> trace;
    const char* broken;  // part of the answer; "" when it holds
  };
  // Times matter in the overlap cases. In the navigator's case the direction ends at 1500 and the
  // nag starts at 1502, within the 50 ms limit, so it counts as the navigator's and may start over
  // the tile's nag from 10. The nag that starts at 10 over an unfinished direction has no ended
  // direction before it, so it counts as a tile's and is reported.
  const Case cases[] = {
      {"a nag played through",
       kSounds,
       {sound(0, "sound.play", 1, kDirection), sound(900, "sound.end", 1, kDirection),
        sound(900, "sound.play", 1, kNag), sound(2000, "sound.end", 1, kNag)},
       ""},
      {"a stopped sound",
       kSounds,
       {sound(0, "sound.play", 3, kHorn), sound(100, "sound.stop", 3, kHorn)},
       ""},
      {"a sound left playing",
       kSounds,
       {sound(0, "sound.play", 1, kHorn), sound(0, "sound.play", 2, kNag),
        sound(500, "sound.end", 1, kHorn)},
       "still playing after the final wait: audio/nags/sheep.mp3"},
      {"a direction then its nag",
       kOverlap,
       {sound(0, "sound.play", 1, kDirection), sound(900, "sound.end", 1, kDirection),
        sound(900, "sound.play", 2, kNag)},
       ""},
      {"a horn over a nag",
       kOverlap,
       {sound(0, "sound.play", 1, kNag), sound(10, "sound.play", 2, kHorn)},
       ""},
      {"a nag over a direction",
       kOverlap,
       {sound(0, "sound.play", 1, kDirection), sound(10, "sound.play", 2, kNag)},
       "audio/nags/sheep.mp3 started while audio/directions/left.mp3 was playing"},
      {"the navigator's nag over a tile's nag left playing",
       kOverlap,
       {sound(10, "sound.play", 1, kNag), sound(600, "sound.play", 2, kDirection),
        sound(1500, "sound.end", 2, kDirection), sound(1502, "sound.play", 3, kNag)},
       ""},
      {"the About music looping on its screen",
       kSounds,
       {scene(0, "about"), sound(10, "sound.play", 1, kAboutMusic)},
       ""},
      {"the About music left playing over another screen",
       kSounds,
       {scene(0, "about"), sound(10, "sound.play", 1, kAboutMusic), scene(90, "main")},
       "still playing after the final wait: audio/music/80kcredits.mp3"},
      {"another sound left playing on the About screen",
       kSounds,
       {scene(0, "about"), sound(10, "sound.play", 1, kAboutMusic),
        sound(20, "sound.play", 2, kHorn)},
       "still playing after the final wait: audio/traffic/honk.mp3"},
      {"a tile's nag over another tile's",
       kOverlap,
       {sound(10, "sound.play", 1, kNag), sound(40, "sound.play", 2, kNag)},
       "audio/nags/sheep.mp3 started while audio/nags/sheep.mp3 was playing"},
      {"a nag after a stopped one",
       kOverlap,
       {sound(0, "sound.play", 1, kNag), sound(5, "sound.stop", 1, kNag),
        sound(5, "sound.play", 1, kNag)},
       ""},
      {"a handler that throws",
       kHandler,
       {uncaught(40, "cButtonWidget: no image")},
       "cButtonWidget: no image"},
      {"a move to a screen still to come",
       kHandler,
       {uncaught(7000, "no scene exists with name:  soundboard")},
       ""},
      {"a move to a screen that exists but failed",
       kHandler,
       {uncaught(7000, "no scene exists with name:  main")},
       "no scene exists with name:  main"},
      {"the overlay's whooshes on the main screen",
       kOverlay,
       {scene(0, "main"), sound(10, "sound.play", 1, "audio/effect/whoosh.mp3")},
       ""},
      {"the overlay's chinks over the soundboard",
       kOverlay,
       {scene(0, "main"), scene(50, "soundboard"),
        sound(60, "sound.play", 1, "audio/effect/chink.mp3")},
       "audio/effect/chink.mp3 played over soundboard"},
      {"the bonnet shutting over the advert break",
       kOverlay,
       {scene(0, "ad"), sound(60, "sound.play", 1, "audio/effect/hoodclose.mp3")},
       "audio/effect/hoodclose.mp3 played over ad"},
      {"a warning",
       kHandler,
       {kiln::Table{{"t", 1}, {"ev", "log"}, {"level", "WARN"}, {"text", "no sound"}}},
       ""},
  };
  for (const auto& c : cases) {
    std::string why = check(c.invariant, c.trace);
    // The empty case needs its own comparison: find("") succeeds on any string, so a false alarm
    // would pass below.
    if (*c.broken == 0) {
      EXPECT_EQ(why, "") << c.what;
    } else {
      // A part is enough, since most checks add the time of the line to their answer.
      EXPECT_NE(why.find(c.broken), std::string::npos) << c.what << ": " << why;
    }
  }
}

// Counts come from scene lines alone, so the sound in the trace adds nothing, and "main", entered
// at 10 and 30, counts twice.
TEST(RunVisits, CountsEachScreenThatCameUpAndNamesThoseThatDidNot) {
  std::vector<kiln::Table> trace = {scene(0, "splash"), sound(5, "sound.play", 1, kNag),
                                    scene(10, "main"), scene(20, "about"), scene(30, "main")};
  auto visits = visitsPerScreen(trace);
  EXPECT_EQ(visits, (std::map<std::string, int>{{"about", 1}, {"main", 2}, {"splash", 1}}));
  // "social" is added with 0, "about" keeps its 1, and "splash" is printed though not asked for.
  // The order is that of the map's keys, not of the visits.
  EXPECT_EQ(visitsText(visits, {"about", "social"}), "about 1 · main 2 · social 0 · splash 1");
  // An empty trace still names the screens asked for.
  EXPECT_EQ(visitsText(visitsPerScreen({}), {"main"}), "main 0");
}

}  // namespace
}  // namespace monkey
