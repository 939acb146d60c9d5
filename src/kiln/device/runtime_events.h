// App-wide events from the device: hardware keys, orientation changes, accelerometer readings
// and the app's suspension and resumption.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "kiln/core/listener_list.h"

namespace kiln {

struct KeyEvent {
  std::string keyName;  // "back", "menu", or the key's own name ("a", "return", ...)
  std::string phase;    // "down" or "up"
};

struct OrientationEvent {
  std::string type;  // "portrait", "portraitUpsideDown", "landscapeLeft", "landscapeRight"
};

struct AccelerometerEvent {
  double xGravity = 0, yGravity = 0, zGravity = 0;  // in g, device axes
};

struct SystemEvent {
  std::string type;  // "applicationSuspend", "applicationResume", "applicationExit"
};

// Listeners are called in the order added (see ListenerList for changes during a call). A key
// listener answers whether it handled the key: the first that does ends the delivery.
class RuntimeEvents {
 public:
  using KeyListener = std::function<bool(const KeyEvent&)>;
  using OrientationListener = std::function<void(const OrientationEvent&)>;
  using AccelerometerListener = std::function<void(const AccelerometerEvent&)>;
  using SystemListener = std::function<void(const SystemEvent&)>;

  ListenerId onKey(KeyListener fn) { return keys_.add(std::move(fn)); }
  ListenerId onOrientation(OrientationListener fn) { return orientations_.add(std::move(fn)); }
  ListenerId onAccelerometer(AccelerometerListener fn) {
    return accelerometers_.add(std::move(fn));
  }
  ListenerId onSystem(SystemListener fn) { return systems_.add(std::move(fn)); }
  // Removes the listener of any kind that has this id.
  void remove(ListenerId id);
  // Listeners of every kind: what a screen that is gone must not have left behind.
  std::size_t listenerCount() const {
    return keys_.size() + orientations_.size() + accelerometers_.size() + systems_.size();
  }

  bool key(const KeyEvent& e);
  void orientation(const OrientationEvent& e);
  void accelerometer(const AccelerometerEvent& e);
  void system(const SystemEvent& e);

  // How many back keys in a row the app acts on from what it shows now: one for each screen
  // (or overlay) it went forward into on its way from its first screen, whose back leaves the
  // app. A host whose own back keeps a history (a browser page's) keeps an entry for each; an
  // app that sets no count has none, and that back leaves it at once.
  using BackDepth = std::function<int()>;
  void setBackDepth(BackDepth fn) { backDepth_ = std::move(fn); }
  int backDepth() const { return backDepth_ ? backDepth_() : 0; }

  // The orientation the device is in now.
  const std::string& currentOrientation() const { return orientation_; }
  void setCurrentOrientation(std::string o) { orientation_ = std::move(o); }
  // The orientation the device started in: the content size is that of the screen held so, and
  // a turn to it shows the content unturned.
  const std::string& startOrientation() const { return start_; }
  // Set by the backend at start, before any turn: the current orientation too.
  void setStartOrientation(std::string o) {
    start_ = o;
    orientation_ = std::move(o);
  }

 private:
  ListenerList<KeyListener> keys_;
  ListenerList<OrientationListener> orientations_;
  ListenerList<AccelerometerListener> accelerometers_;
  ListenerList<SystemListener> systems_;
  BackDepth backDepth_;
  std::string orientation_ = "portrait";
  std::string start_ = "portrait";
};

}  // namespace kiln
