// What must hold after every monkey run, as a table: each row reads the run (its trace, and the
// app as it is after the final wait) and answers why it does not hold, or "" when it does.
//
// A row that reads a state of the app does it through a hook of the Run, which the test that
// drives the app fills in.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kiln/core/value.h"

namespace monkey {

struct Run {
  const std::vector<kiln::Table>& trace;
  // Whether the app has a screen of this name (a move to one it lacks is a screen still to
  // come, not a fault of the screen that moved).
  std::function<bool(const std::string& scene)> hasScene;
  // Why the main screen's navigator is not at rest after the final wait, or "" (also when
  // the main screen is not showing with its overlay closed, where it may rightly stay up).
  std::function<std::string()> navigatorUnrest = [] { return std::string(); };
};

struct Invariant {
  const char* name;
  std::string (*broken)(const Run& run);
};

inline std::string at(const kiln::Table& line) {
  return " (t=" + std::to_string(line.get("t").asNumber()) + " ms)";
}

// The scene that a failed move to a scene names ("no scene exists with name: main").
inline std::optional<std::string> missingScene(const std::string& error) {
  static const std::string kNoScene = "no scene exists with name:";
  auto found = error.find(kNoScene);
  if (found == std::string::npos) return std::nullopt;
  std::string name = error.substr(found + kNoScene.size());
  name.erase(0, name.find_first_not_of(' '));
  return name;
}

// The About screen's credits music loops until the screen is left.
inline const char* kAboutMusic = "audio/music/80kcredits.mp3";

// Every play ends by itself or is stopped by the end of the run, but for the About screen's
// looping music while that screen is still the one showing.
inline std::string soundLeftPlaying(const Run& run) {
  std::map<double, std::string> playing;  // channel -> file
  std::string scene;                      // the screen showing at the end
  for (const auto& line : run.trace) {
    std::string ev = line.get("ev").asText();
    double channel = line.get("channel").asNumber();
    if (ev == "scene") scene = line.get("name").asText();
    if (ev == "sound.play") playing[channel] = line.get("file").asText();
    if (ev == "sound.end" || ev == "sound.stop") playing.erase(channel);
  }
  std::string files;
  for (const auto& [channel, file] : playing)
    if (file != kAboutMusic || scene != "about") files += " " + file;
  if (files.empty()) return "";
  return "still playing after the final wait:" + files;
}

inline bool isNagClip(const std::string& file) {
  return file.rfind("audio/nags/", 0) == 0 || file.rfind("audio/directions/", 0) == 0;
}

// One nag at a time: no direction or nag clip starts while another plays, with one exception.
// A tile's nag left playing as the player leaves the soundboard by the back key goes on over
// the main screen by design, so the navigator's clips (a direction, then its nag as the
// direction ends) may start over a tile's nag.
inline std::string nagClipsOverlap(const Run& run) {
  struct Clip {
    std::string file;
    bool navigator;
  };
  auto isDirection = [](const std::string& f) { return f.rfind("audio/directions/", 0) == 0; };
  std::map<double, Clip> playing;  // channel -> the clip playing there
  double directionEnded = -1e9;    // when the navigator's last direction ended by itself
  for (const auto& line : run.trace) {
    std::string ev = line.get("ev").asText();
    std::string file = line.get("file").asText();
    double channel = line.get("channel").asNumber(), t = line.get("t").asNumber();
    if (ev == "sound.end" || ev == "sound.stop") {
      auto it = playing.find(channel);
      if (it != playing.end() && ev == "sound.end" && isDirection(it->second.file))
        directionEnded = t;
      if (it != playing.end()) playing.erase(it);
    }
    if (ev != "sound.play" || !isNagClip(file)) continue;
    // The player starts the nag on whichever channel is free, within a turn of the direction.
    Clip clip{file, isDirection(file) || t - directionEnded < 50};
    for (const auto& [other, was] : playing)
      if (was.navigator == clip.navigator || !clip.navigator)  // only the navigator's may
        return file + " started while " + was.file + " was playing" + at(line);
    playing[channel] = clip;
  }
  return "";
}

// Whatever a handler throws is caught by the run loop and logged: the monkey takes it for the
// crash it would be on a device. A move to a screen the app does not have yet is left out.
inline std::string handlerFailed(const Run& run) {
  static const std::string kUncaught = "uncaught error in handler: ";
  for (const auto& line : run.trace) {
    if (line.get("ev").asText() != "log" || line.get("level").asText() != "ERROR") continue;
    std::string text = line.get("text").asText();
    auto found = text.find(kUncaught);
    if (found == std::string::npos) continue;
    std::string why = text.substr(found + kUncaught.size());
    if (auto scene = missingScene(why); scene && !run.hasScene(*scene)) continue;
    return why + at(line);
  }
  return "";
}

// The options overlay and the car's bonnet sound only while the main screen shows: the
// whooshes and chinks of the option buttons, the bonnet opening and shutting.
inline std::string overlaySoundOffMain(const Run& run) {
  static const char* const kOverlaySounds[] = {"audio/effect/whoosh.mp3", "audio/effect/chink.mp3",
                                               "audio/effect/hoodopen.mp3",
                                               "audio/effect/hoodclose.mp3"};
  std::string scene;
  for (const auto& line : run.trace) {
    std::string ev = line.get("ev").asText();
    if (ev == "scene") scene = line.get("name").asText();
    if (ev != "sound.play") continue;
    std::string file = line.get("file").asText();
    for (const char* overlay : kOverlaySounds)
      if (file == overlay && scene != "main") return file + " played over " + scene + at(line);
  }
  return "";
}

// How many times each screen came up in a run, by name.
inline std::map<std::string, int> visitsPerScreen(const std::vector<kiln::Table>& trace) {
  std::map<std::string, int> visits;
  for (const auto& line : trace)
    if (line.get("ev").asText() == "scene") ++visits[line.get("name").asText()];
  return visits;
}

// "about 3 · main 12 · social 0", with every screen of `screens` named, visited or not.
inline std::string visitsText(const std::map<std::string, int>& visits,
                              const std::vector<std::string>& screens) {
  std::map<std::string, int> all = visits;
  for (const auto& screen : screens) all.emplace(screen, 0);
  std::string text;
  for (const auto& [screen, n] : all)
    text += (text.empty() ? "" : " · ") + screen + " " + std::to_string(n);
  return text;
}

inline std::string navigatorNotAtRest(const Run& run) {
  return run.navigatorUnrest();
}

inline const Invariant kInvariants[] = {
    {"every sound that plays ends or is stopped", soundLeftPlaying},
    {"a nag's clips never overlap", nagClipsOverlap},
    {"no handler fails", handlerFailed},
    {"the overlay sounds only on the main screen", overlaySoundOffMain},
    {"the navigator returns to rest", navigatorNotAtRest},
};

}  // namespace monkey
