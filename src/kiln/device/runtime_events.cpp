/*
 * Hands each device event to the listener list of its own kind; key() alone returns an answer, and
 * orientation() also updates the state that currentOrientation() reads.
 */
#include "kiln/device/runtime_events.h"

namespace kiln {

void RuntimeEvents::remove(ListenerId id) {
  // Ids are unique across lists: at most one of them holds it.
  keys_.remove(id);
  orientations_.remove(id);
  accelerometers_.remove(id);
  systems_.remove(id);
}

bool RuntimeEvents::key(const KeyEvent& e) {
  return keys_.callEach([&](const KeyListener& fn) { return fn(e); });
}

void RuntimeEvents::orientation(const OrientationEvent& e) {
  // Stored before the calls, so a listener that reads currentOrientation() gets the new value.
  orientation_ = e.type;
  orientations_.callEach([&](const OrientationListener& fn) { fn(e); });
}

void RuntimeEvents::accelerometer(const AccelerometerEvent& e) {
  accelerometers_.callEach([&](const AccelerometerListener& fn) { fn(e); });
}

void RuntimeEvents::system(const SystemEvent& e) {
  systems_.callEach([&](const SystemListener& fn) { fn(e); });
}

}  // namespace kiln
