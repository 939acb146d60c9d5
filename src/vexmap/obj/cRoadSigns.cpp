/*
 * Makes the falling signs audible: create sets up the tumbler and reads the list of sound names,
 * then the object listens to its own "onTapped" and "onPause" events. Their names reach the
 * handlers through classMethod. A tap, a pause and destruction all silence the sound through
 * prv_stopSound, so at most one sign sound is held, in oSoundPlayer.
 */
#include "vexmap/obj/cRoadSigns.h"

#include <optional>

#include "vexmap/lib/cClass.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/cJson.h"
#include "vexmap/lib/cSettings.h"
#include "vexmap/lib/utility.h"

namespace vexmap {
namespace {

// A name of a file inside the sounds' folder: no folder part, no way up.
bool isPlainFileName(const std::string& name) {
  // A slash or backslash could lead to another folder, and a JSON text may hold a zero character,
  // at which C file calls would cut the name short. "horn.mp3" passes; "../horn.mp3" fails on its
  // slash.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace

std::shared_ptr<cRoadSigns> cRoadSigns::create() {
  auto signs = cClass::createGroupInstance<cRoadSigns>();
  signs->still = cSettings::reduceMotion();
  signs->prv_init(sheetFile, signSize, signSize, signFrames, signLimit);
  signs->addListener("onTapped", signs);
  signs->addListener("onPause", signs);
  SoundList list = loadSounds();
  signs->sounds = std::move(list.files);
  signs->noSoundsWhy = std::move(list.why);
  return signs;
}

cRoadSigns::~cRoadSigns() {
  // The pause that silences the sound arrives a tick late: a screen discarded at once would
  // leave it playing.
  if (prv_engine()) prv_stopSound();
}

cMethod cRoadSigns::classMethod(std::string_view name) {
  // This class's handlers are looked up first, so they win over handlers of the same name in the
  // tumbler; any other name falls through to it.
  static const cMethodTable<cRoadSigns> table{
      {"onTapped", &cRoadSigns::onTapped},
      {"onPause", &cRoadSigns::onPause},
  };
  if (cMethod method = table.bind(*this, name)) return method;
  return cSpriteTumber::classMethod(name);
}

cRoadSigns::SoundList cRoadSigns::loadSounds() {
  SoundList list;
  std::optional<kiln::Value> decoded;
  try {
    decoded = cJson::loadJson(soundList);
  } catch (const cError& e) {
    // The loader has logged the error; the signs go on, silent.
    list.why = e.what();
    return list;
  }
  if (!decoded) {
    list.why = std::string("no readable ") + soundList;
    return list;
  }
  if (!decoded->isList()) {
    list.why = std::string(soundList) + " is not a list of file names";
    return list;
  }
  std::size_t position = 0;
  for (const kiln::Value& item : decoded->asList()) {
    // Counted from 1 and before the test, so rejected items count too: in ["a.mp3", "x/b.mp3",
    // "c.mp3"] the warning names item 2, while files keeps the other two.
    ++position;
    if (item.isText() && isPlainFileName(item.asText())) {
      list.files.push_back(item.asText());
    } else {
      cDebug::print(DEBUG__WARN, "cRoadSigns: item ", position, " of ", soundList,
                    " is not a file name: ", item);
    }
  }
  if (list.files.empty()) list.why = std::string(soundList) + " names no sound";
  return list;
}

void cRoadSigns::onTapped() {
  prv_stopSound();
  // Must come before the random pick, which needs at least one item.
  if (sounds.empty()) {
    cDebug::print(DEBUG__WARN, "cRoadSigns: no sound for the sign: ", noSoundsWhy);
    return;
  }
  oSoundPlayer = cSoundPlayer::play({soundFolder + utility::getRandomItem(sounds)});
}

void cRoadSigns::onPause() {
  cDebug::print(DEBUG__DEBUG, "onPause");
  prv_stopSound();
}

void cRoadSigns::prv_stopSound() {
  if (!oSoundPlayer) return;
  oSoundPlayer->stop();
  // Dropping the player makes a second call do nothing, so a pause followed by destruction stops
  // the sound once.
  oSoundPlayer.reset();
}

}  // namespace vexmap
