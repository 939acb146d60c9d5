/*
 * Signs are made by a chain of one-shot timers: `go` arms one, and its callback makes a sign and
 * calls `go` again until `limit` signs are live. After that the chain rests until a sign's
 * "removeSprite" event lowers `howMany` and restarts it. `creationTimer` keeps a second wait from
 * being armed beside the first, however often `go` is called.
 */
#include "vexmap/widget/cSpriteTumber.h"

#include <algorithm>
#include <random>

#include "kiln/engine.h"
#include "vexmap/lib/cClass.h"
#include "vexmap/lib/utility.h"

namespace vexmap {

std::shared_ptr<cSpriteTumber> cSpriteTumber::create(const std::string& imageFile, int frameWidth,
                                                     int frameHeight, int frameCount, int limit) {
  auto tumber = cClass::createGroupInstance<cSpriteTumber>();
  tumber->prv_init(imageFile, frameWidth, frameHeight, frameCount, limit);
  return tumber;
}

void cSpriteTumber::prv_init(const std::string& imageFile, int frameWidth, int frameHeight,
                             int frameCount, int limitOfSigns) {
  // Must be set before `go`, which arms no timer when `prv_engine` gives none.
  engine_ = &kiln::Engine::current();
  generator = cSpriteGenerator::create(imageFile, frameWidth, frameHeight, frameCount);
  limit = limitOfSigns;
  go();
}

cSpriteTumber::~cSpriteTumber() {
  prv_cancelCreation();
}

cMethod cSpriteTumber::classMethod(std::string_view name) {
  static const cMethodTable<cSpriteTumber> table{
      {"onTap", &cSpriteTumber::onTap},
      {"removeSprite", &cSpriteTumber::removeSprite},
  };
  return table.bind(*this, name);
}

void cSpriteTumber::go() {
  kiln::Engine* engine = prv_engine();
  if (isStopping() || howMany >= limit || isPending() || !engine) return;
  std::uniform_int_distribution<int> wait(1, creationInterval);
  // `shared_from_this` needs a shared owner, so this cannot run from a constructor.
  std::weak_ptr<cSpriteTumber> weak = std::static_pointer_cast<cSpriteTumber>(shared_from_this());
  creationTimer = engine->timers().after(wait(utility::random()), [weak] {
    if (auto tumber = weak.lock()) tumber->prv_onCreationTimer();
  });
}

void cSpriteTumber::prv_onCreationTimer() {
  // The timer has fired, so its id is cleared first; otherwise `go` would see a pending creation
  // and the chain would end after one sign.
  creationTimer = 0;
  prv_makeSign();
  if (!isStopping()) go();
}

void cSpriteTumber::prv_makeSign() {
  if (isStopping() || howMany >= limit) return;
  ++howMany;
  auto sprite = generator->getRandomSprite();
  sprite->setId(idPrefix + std::to_string(++made));
  insert(sprite);
  auto self = std::static_pointer_cast<cSpriteTumber>(shared_from_this());
  auto sign = cTumblingSprite::create(sprite, self);
  sign->addListener("removeSprite", self);
  sign->addListener("onTap", self);
  signs_.push_back(sign);
}

void cSpriteTumber::pause() {
  stopping = true;
  prv_cancelCreation();
  notify(kiln::Table{{"name", "onPause"}});
}

void cSpriteTumber::resume() {
  // Cleared before `go`, which returns while it is set.
  stopping = false;
  for (const auto& sign : signs_) sign->startChecking();
  go();
}

void cSpriteTumber::onTap(const kiln::Table& event) {
  notify(kiln::Table{{"name", "onTapped"}, {"target", event.get("target")}});
}

void cSpriteTumber::removeSprite(const kiln::Table& event) {
  auto gone = event.get("target").asObject();
  std::erase_if(signs_, [&](const auto& sign) { return sign == gone; });
  // With `limit` 5 and five live signs, this gives 4, so `go` can arm a replacement.
  howMany = std::max(0, howMany - 1);
  go();
}

void cSpriteTumber::prv_cancelCreation() {
  if (creationTimer == 0) return;
  if (kiln::Engine* engine = prv_engine()) engine->timers().cancel(creationTimer);
  creationTimer = 0;
}

kiln::Engine* cSpriteTumber::ifCurrent(kiln::Engine* engine) {
  // The stored pointer is only compared, not dereferenced, since its engine may already be
  // destroyed.
  if (!kiln::Engine::exists() || &kiln::Engine::current() != engine) return nullptr;
  return engine;
}

}  // namespace vexmap
