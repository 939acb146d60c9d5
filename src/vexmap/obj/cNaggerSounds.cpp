#include "vexmap/obj/cNaggerSounds.h"

#include "vexmap/lib/cClass.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/obj/cNagData.h"
#include "vexmap/requires/run_state.h"

namespace vexmap {
namespace {

struct NaggerSoundsInstance {
  std::shared_ptr<cNaggerSounds> object = cClass::createInstance<cNaggerSounds>();

  NaggerSoundsInstance() = default;
  NaggerSoundsInstance(const NaggerSoundsInstance&) = delete;
  NaggerSoundsInstance& operator=(const NaggerSoundsInstance&) = delete;
  // A nag still playing ends with the run.
  ~NaggerSoundsInstance() {
    if (object && object->player) object->player->stop();
  }
};

std::shared_ptr<cNaggerSounds>& instance() {
  return runState<NaggerSoundsInstance>().object;
}

}  // namespace

const std::shared_ptr<cNaggerSounds>& cNaggerSounds::get() {
  return instance();
}

cMethod cNaggerSounds::classMethod(std::string_view name) {
  static const cMethodTable<cNaggerSounds> table{{"onComplete", &cNaggerSounds::onComplete}};
  return table.bind(*this, name);
}

std::shared_ptr<cSoundPlayer> cNaggerSounds::playRandom() {
  if (playing) return nullptr;
  cDebug::print(DEBUG__INFO, "playing random");
  playing = true;
  kiln::Table direction = cNagData::getRandomDirection();
  kiln::Table nag = cNagData::getRandomNag();
  cNagData::doAnalytics(nag);
  player = cSoundPlayer::play({cNagData::directionFolder() + direction.get("name").asText(),
                               cNagData::nagFolder() + nag.get("name").asText()},
                              cListener(shared_from_this()));
  return player;
}

void cNaggerSounds::stop() {
  if (player) player->stop();
  playing = false;
}

void cNaggerSounds::onComplete() {
  playing = false;
  notify(kiln::Table{{"name", "onNagSoundComplete"}});
}

}  // namespace vexmap
