/*
 * Keeps a process-wide pointer to the newest Services, with each instance remembering the one it
 * replaced, so instances nest like a stack. The accessors build a service on first call and return
 * that same object afterwards.
 */
#include "kiln/services/services.h"

#include <stdexcept>

#include "kiln/services/advert.h"
#include "kiln/services/analytics.h"
#include "kiln/services/facebook.h"

namespace kiln {
namespace {

Services* currentServices = nullptr;

}  // namespace

Services::Services(Engine& engine) : engine_(engine), previous_(currentServices) {
  currentServices = this;
}

Services::~Services() {
  // Only the newest instance hands the pointer back; with A then B made, destroying B makes A
  // current again.
  if (currentServices == this) currentServices = previous_;
}

Services& Services::current() {
  if (!currentServices) throw std::logic_error("no kiln services exist");
  return *currentServices;
}

bool Services::exists() {
  return currentServices != nullptr;
}

FacebookService& Services::facebook() {
  if (!facebook_) facebook_ = std::make_unique<FacebookService>(engine_);
  return *facebook_;
}

AdvertService& Services::advert() {
  if (!advert_) advert_ = std::make_unique<AdvertService>(engine_);
  return *advert_;
}

AnalyticsService& Services::analytics() {
  if (!analytics_) analytics_ = std::make_unique<AnalyticsService>(engine_);
  return *analytics_;
}

}  // namespace kiln
