// The services above the engine for one run: Facebook, the advert banner, analytics and the
// text effects, each made on first use and built on the engine's public parts only. The app
// makes one right after its engine and lets it go before the engine (declared after it), so
// that no service outlives what it stands on and a new run starts with new services.
#pragma once

#include <memory>

#include "kiln/services/bitmap_text.h"

namespace kiln {

class AdvertService;
class AnalyticsService;
class Engine;
class FacebookService;

class Services {
 public:
  explicit Services(Engine& engine);
  ~Services();
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  // The services of this run (the ones most recently made and not yet destroyed).
  static Services& current();
  static bool exists();

  FacebookService& facebook();
  AdvertService& advert();
  AnalyticsService& analytics();
  TextEffects& textEffects() { return textEffects_; }

 private:
  Engine& engine_;
  TextEffects textEffects_;
  // Each goes while the engine is still there (the banner takes itself off the stage, Facebook
  // drops its prompt and its requests' answers), Facebook first.
  std::unique_ptr<AnalyticsService> analytics_;
  std::unique_ptr<AdvertService> advert_;
  std::unique_ptr<FacebookService> facebook_;
  Services* previous_;
};

}  // namespace kiln
