#include "vexmap/lib/cAds.h"

#include <memory>

#include "kiln/engine.h"
#include "kiln/services/advert.h"
#include "kiln/services/services.h"
#include "vexmap/lib/cCards.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/cInnerActive.h"
#include "vexmap/requires/AppGlobals.h"

namespace vexmap {
namespace {

// The run's advert service; the app's services own it.
kiln::AdvertService& service() {
  return kiln::Services::current().advert();
}

kiln::Scheduler& timers() {
  return kiln::Engine::current().timers();
}

// The deployment's id from the build configuration, when it gives one.
std::optional<std::string> configuredApplicationID() {
  if (!AppGlobals::exists()) return std::nullopt;
  const kiln::Value& id = AppGlobals::get().config.get(cAds::applicationIdKey);
  if (!id.isText() || id.asText().empty()) return std::nullopt;
  return id.asText();
}

}  // namespace

void cAds::init(const std::string& provider, const std::string& type, const kiln::Table& options) {
  if (auto id = configuredApplicationID()) applicationID = *id;
  if (!service().initialised()) {
    // The advert server's banner while the network is up; the house advert otherwise.
    service().setBannerSource(
        cInnerActive::bannerSource(kiln::AdvertService::housePicture(houseBanner)));
    // The house advert is the soundboard's: a tap on it from the main screen goes there.
    service().setHouseTap([] {
      if (cCards::getCurrentSceneName() != "main") return;
      if (houseTapReady && !houseTapReady()) return;
      cCards::gotoScene(houseScene, "slideUp", 300);
    });
  }
  service().init(provider, applicationID);
  sType = type;
  aArgs = options;
  prv_replaceTimer(0);  // a second init must not leave the first one's timer running
  paused = false;
  resume();
}

void cAds::resume() {
  paused = false;
  showBannerAd();
}

void cAds::showBannerAd() {
  if (paused) return;
  if (!sType || !aArgs) cDebug::throw_("cAds: showBannerAd before init");
  // Also when this timer is the one running now: it has just fired, and cancelling is harmless.
  prv_replaceTimer(0);
  // The main screen starts the cycle when it is built and resumes it when it is entered, at
  // the same moment: one banner, one request.
  if (!showing_) service().show(*sType, *aArgs);
  showing_ = true;
  prv_replaceTimer(timers().after(hideDelay, [] { hideBannerAd(); }));
}

void cAds::hideBannerAd() {
  if (paused) return;
  // Usually this timer has just fired; cancelling also keeps a direct call from leaving two.
  prv_replaceTimer(0);
  showing_ = false;
  if (sType && kiln::Services::exists()) service().hide();
  prv_replaceTimer(timers().after(showDelay, [] { showBannerAd(); }));
}

void cAds::pause() {
  paused = true;
  showing_ = false;
  prv_replaceTimer(0);
  if (sType && kiln::Services::exists()) service().hide();
}

bool cAds::yesNoFullScreenAd() {
  ++adEvents;
  if (adEvents >= adEventThreshold) {
    adEvents = 0;
    return true;
  }
  return false;
}

kiln::AdvertService* cAds::advertService() {
  return sType && kiln::Services::exists() ? &service() : nullptr;
}

void cAds::prv_replaceTimer(kiln::TimerId timer) {
  if (otimer && kiln::Engine::exists()) timers().cancel(otimer);
  otimer = timer;
}

void cAds::reset() {
  prv_replaceTimer(0);
  applicationID = "not set";
  hideDelay = 20000;
  showDelay = 10000;
  adEvents = 0;
  adEventThreshold = 3;
  sType.reset();
  aArgs.reset();
  paused = false;
  showing_ = false;
  houseTapReady = nullptr;
}

}  // namespace vexmap
