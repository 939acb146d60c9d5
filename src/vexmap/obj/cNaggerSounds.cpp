#include "vexmap/obj/cNaggerSounds.h"

#include "kiln/engine.h"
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

namespace {

std::vector<std::string> clipsOf(const cNaggerSounds::Drawn& drawn) {
  return {cNagData::directionFolder() + drawn.direction.get("name").asText(),
          cNagData::nagFolder() + drawn.nag.get("name").asText()};
}

// The direction first, then the nag: the order the catalogue has always been drawn in.
cNaggerSounds::Drawn draw() {
  cNaggerSounds::Drawn drawn;
  drawn.direction = cNagData::getRandomDirection();
  drawn.nag = cNagData::getRandomNag();
  return drawn;
}

}  // namespace

void cNaggerSounds::prepare() {
  if (playing || next) return;
  next = draw();
  // Loading a clip wakes a resting sound device and decodes the clip for it; the player loads
  // the same files again from what the device keeps.
  auto& audio = kiln::Engine::current().audio();
  for (const auto& file : clipsOf(*next)) next->loaded.push_back(audio.loadStream(file));
}

std::shared_ptr<cSoundPlayer> cNaggerSounds::playRandom() {
  if (playing) return nullptr;
  cDebug::print(DEBUG__INFO, "playing random");
  playing = true;
  Drawn drawn = next ? std::move(*next) : draw();
  next.reset();
  cNagData::doAnalytics(drawn.nag);
  player = cSoundPlayer::play(clipsOf(drawn), cListener(shared_from_this()));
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
