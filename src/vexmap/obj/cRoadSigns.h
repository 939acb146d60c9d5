// cRoadSigns: the About screen's tumbling road signs. A tumbler (cSpriteTumber) over the sheet
// "images/signs.png" (44 signs of 85 x 85, at most 10 at a time) that plays a random traffic
// sound when a sign is tapped, each tap cutting the sound of the one before. With motion
// reduced (the options' switch) the signs fall without spinning.
//
// The sounds are the file names listed in "traffic.json" (resource folder), played from
// "audio/traffic/". A list that is missing, does not decode, is not a list or names nothing
// playable leaves the signs silent: each tap then logs why. Only plain file names are taken,
// so the list cannot reach outside "audio/traffic/".
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vexmap/lib/cSoundPlayer.h"
#include "vexmap/widget/cSpriteTumber.h"

namespace vexmap {

class cRoadSigns : public cSpriteTumber {
 public:
  static constexpr const char* className = "cRoadSigns";
  static constexpr const char* sheetFile = "images/signs.png";
  static constexpr int signSize = 85;
  static constexpr int signFrames = 44;
  static constexpr int signLimit = 10;
  static constexpr const char* soundList = "traffic.json";
  static constexpr const char* soundFolder = "audio/traffic/";

  // The emitter, already making signs, with its sound list read.
  static std::shared_ptr<cRoadSigns> create();
  // Silences the sign sound.
  ~cRoadSigns() override;

  // A sign was tapped: stops the sign sound playing, if any, and plays a random one.
  void onTapped();
  // The tumbler paused: silences the sign sound.
  void onPause();

  // What reading a sound list found: the file names to play, and why there are none.
  struct SoundList {
    std::vector<std::string> files;
    std::string why;
  };
  // Reads "traffic.json"; never throws: what is wrong with the file goes into `why`.
  static SoundList loadSounds();

  std::vector<std::string> sounds;
  std::string noSoundsWhy;  // why `sounds` is empty
  std::shared_ptr<cSoundPlayer> oSoundPlayer;

 protected:
  cMethod classMethod(std::string_view name) override;

 private:
  void prv_stopSound();
};

}  // namespace vexmap
