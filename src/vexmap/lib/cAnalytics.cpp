#include "vexmap/lib/cAnalytics.h"

#include "kiln/services/analytics.h"
#include "kiln/services/services.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/utility.h"

namespace vexmap {
namespace {

// Whether init has started the run's service since the last reset: events before it are lost
// without a word, as ones the service cannot send.
bool started = false;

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
  started = true;
}

void cAnalytics::logEvent(const std::string& text) {
  if (utility::isSimulator()) return;
  if (started && kiln::Services::exists()) kiln::Services::current().analytics().logEvent(text);
}

void cAnalytics::reset() {
  started = false;
}

}  // namespace vexmap
