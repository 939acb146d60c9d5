// cAds: the app's thin wrapper over the run's advert service (kiln::Services). It runs the banner
// cycle (shown for hideDelay, hidden for showDelay, over and over until paused) and decides when a
// full-screen advert is due: on every adEventThreshold-th question, counting every caller's.
// A tap on the house advert (the banner shown when no advert server answers) on the main
// screen opens the soundboard it advertises.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "kiln/core/scheduler.h"
#include "kiln/core/value.h"

namespace kiln {
class AdvertService;
}

namespace vexmap {

class cAds {
 public:
  // The configuration key of the deployment's banner application id.
  static constexpr const char* applicationIdKey = "Ads_APP_ID";
  // Where a tap on the house advert leads from the main screen.
  static constexpr const char* houseScene = "soundboard";
  // The house advert's picture in the resource folder: the banner while no advert server answers.
  static constexpr const char* houseBanner = "images/ads/house.png";

  // The cycle's values for this run.
  struct State {
    // Handed to the advert service at init: the configuration's Ads_APP_ID when it has one.
    std::string applicationID = "not set";
    int hideDelay = 20000;  // ms a banner stays shown
    int showDelay = 10000;  // ms a banner stays hidden
    // Full-screen advert questions since the last "yes"; in memory only.
    int adEvents = 0;
    int adEventThreshold = 3;
    std::optional<std::string> sType;  // set by init
    std::optional<kiln::Table> aArgs;  // set by init, shown with unchanged
    kiln::TimerId otimer = 0;          // the one pending banner timer; 0: none
    bool paused = false;
    // Whether the main screen may be left for the house advert's soundboard now (unset: always);
    // the main screen says no while its overlay moves.
    std::function<bool()> houseTapReady;
    bool showing_ = false;  // in the shown half of the cycle

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State();
  };
  static State& state();

  // Starts the advert service with a provider name, keeps the ad type and options, and
  // starts the banner cycle.
  static void init(const std::string& provider, const std::string& type,
                   const kiln::Table& options);
  // Starts or restarts the cycle: the banner at once, hidden hideDelay later. A banner already
  // on show (or on its way) stays and is not asked for again: only its time starts again.
  static void resume();
  // Stops the cycle and hides the banner.
  static void pause();
  static void showBannerAd();
  static void hideBannerAd();
  // True when a full-screen advert is due now.
  static bool yesNoFullScreenAd();

  // The run's advert service (kiln::Services), once init has set it up; null before.
  static kiln::AdvertService* advertService();

 private:
  static void prv_replaceTimer(kiln::TimerId timer);
};

}  // namespace vexmap
