#include "kiln/platform/stop_signals.h"

// A page is not sent SIGINT or SIGTERM: the browser ends it by closing the tab. Nothing is
// taken over and no signal is ever received.
namespace kiln {

struct StopSignals::Watch {};

StopSignals::StopSignals() = default;
StopSignals::~StopSignals() = default;

void StopSignals::setWake(std::function<void()>) {}

int StopSignals::received() {
  return 0;
}

}  // namespace kiln
