#include "vexmap/lib/cAds.h"

#include <memory>

#include "kiln/engine.h"
#include "kiln/services/advert.h"
#include "kiln/services/services.h"
#include "vexmap/lib/cCards.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/cInnerActive.h"
#include "vexmap/requires/AppGlobals.h"
#include "vexmap/requires/run_state.h"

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

cAds::State& cAds::state() {
  return runState<State>();
}

cAds::State::~State() {
  if (otimer && kiln::Engine::exists()) kiln::Engine::current().timers().cancel(otimer);
}

void cAds::init(const std::string& provider, const std::string& type, const kiln::Table& options) {
  if (auto id = configuredApplicationID()) state().applicationID = *id;
  if (!service().initialised()) {
    // The advert server's banner while the network is up; the house advert otherwise.
    service().setBannerSource(
        cInnerActive::bannerSource(kiln::AdvertService::housePicture(houseBanner)));
    // The house advert is the soundboard's: a tap on it from the main screen goes there.
    service().setHouseTap([] {
      if (cCards::getCurrentSceneName() != "main") return;
      if (state().houseTapReady && !state().houseTapReady()) return;
      cCards::gotoScene(houseScene, "slideUp", 300);
    });
  }
  service().init(provider, state().applicationID);
  state().sType = type;
  state().aArgs = options;
  prv_replaceTimer(0);  // a second init must not leave the first one's timer running
  state().paused = false;
  resume();
}

void cAds::resume() {
  state().paused = false;
  showBannerAd();
}

void cAds::showBannerAd() {
  if (state().paused) return;
  if (!state().sType || !state().aArgs) cDebug::throw_("cAds: showBannerAd before init");
  // Also when this timer is the one running now: it has just fired, and cancelling is harmless.
  prv_replaceTimer(0);
  // The main screen starts the cycle when it is built and resumes it when it is entered, at
  // the same moment: one banner, one request.
  if (!state().showing_) service().show(*state().sType, *state().aArgs);
  state().showing_ = true;
  prv_replaceTimer(timers().after(state().hideDelay, [] { hideBannerAd(); }));
}

void cAds::hideBannerAd() {
  if (state().paused) return;
  // Usually this timer has just fired; cancelling also keeps a direct call from leaving two.
  prv_replaceTimer(0);
  state().showing_ = false;
  if (state().sType && kiln::Services::exists()) service().hide();
  prv_replaceTimer(timers().after(state().showDelay, [] { showBannerAd(); }));
}

void cAds::pause() {
  state().paused = true;
  state().showing_ = false;
  prv_replaceTimer(0);
  if (state().sType && kiln::Services::exists()) service().hide();
}

bool cAds::yesNoFullScreenAd() {
  ++state().adEvents;
  if (state().adEvents >= state().adEventThreshold) {
    state().adEvents = 0;
    return true;
  }
  return false;
}

kiln::AdvertService* cAds::advertService() {
  return state().sType && kiln::Services::exists() ? &service() : nullptr;
}

void cAds::prv_replaceTimer(kiln::TimerId timer) {
  if (state().otimer && kiln::Engine::exists()) timers().cancel(state().otimer);
  state().otimer = timer;
}

}  // namespace vexmap
