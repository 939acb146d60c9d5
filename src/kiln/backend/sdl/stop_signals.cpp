#include "kiln/backend/sdl/stop_signals.h"

#include <signal.h>

namespace kiln {
namespace {

volatile sig_atomic_t firstSignal = 0;
struct sigaction previousInt {};
struct sigaction previousTerm {};

void onStopSignal(int signal) {
  if (firstSignal == 0) firstSignal = signal;
}

}  // namespace

StopSignals::StopSignals() {
  firstSignal = 0;
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &previousInt);
  sigaction(SIGTERM, &action, &previousTerm);
}

StopSignals::~StopSignals() {
  sigaction(SIGINT, &previousInt, nullptr);
  sigaction(SIGTERM, &previousTerm, nullptr);
}

int StopSignals::received() {
  return firstSignal;
}

}  // namespace kiln
