#include "vexmap/lib/cAnalytics.h"

#include <memory>

#include "kiln/engine.h"
#include "kiln/services/analytics.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/utility.h"

namespace vexmap {
namespace {

std::unique_ptr<kiln::AnalyticsService>& service() {
  static std::unique_ptr<kiln::AnalyticsService> s;
  return s;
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
  service() = std::make_unique<kiln::AnalyticsService>(kiln::Engine::current());
  service()->start(appKey);
}

void cAnalytics::logEvent(const std::string& text) {
  if (utility::isSimulator()) return;
  // Before init there is no service; the event is lost, as one the service cannot send.
  if (service()) service()->logEvent(text);
}

void cAnalytics::reset() {
  service().reset();
}

}  // namespace vexmap
