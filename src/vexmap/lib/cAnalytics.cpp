#include "vexmap/lib/cAnalytics.h"

#include "kiln/services/analytics.h"
#include "kiln/services/services.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/utility.h"
#include "vexmap/requires/run_state.h"

namespace vexmap {
namespace {

struct AnalyticsState {
  // Whether init has started the run's service: events before it are lost without a word, as
  // ones the service cannot send.
  bool started = false;
};

bool& started() {
  return runState<AnalyticsState>().started;
}

}  // namespace

void cAnalytics::load() {
  cDebug::load();
}

void cAnalytics::init(const std::string& appKey) {
  if (utility::isSimulator()) {
    cDebug::print(DEBUG__WARN, "** Analytics not available on simulator");
    return;
  }
  kiln::Services::current().analytics().start(appKey);
  started() = true;
}

void cAnalytics::logEvent(const std::string& text) {
  if (utility::isSimulator()) return;
  if (started() && kiln::Services::exists()) kiln::Services::current().analytics().logEvent(text);
}

}  // namespace vexmap
