// App-wide events from the device: hardware keys, orientation changes, accelerometer readings
// and the app's suspension and resumption.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

// Listeners are called in the order added. A key listener answers whether it handled the key:
// the first that does ends the delivery.
class RuntimeEvents {
 public:
  using KeyListener = std::function<bool(const KeyEvent&)>;
  using OrientationListener = std::function<void(const OrientationEvent&)>;
  using AccelerometerListener = std::function<void(const AccelerometerEvent&)>;
  using SystemListener = std::function<void(const SystemEvent&)>;

  std::uint64_t onKey(KeyListener fn);
  std::uint64_t onOrientation(OrientationListener fn);
  std::uint64_t onAccelerometer(AccelerometerListener fn);
  std::uint64_t onSystem(SystemListener fn);
  void remove(std::uint64_t id);

  bool key(const KeyEvent& e);
  void orientation(const OrientationEvent& e);
  void accelerometer(const AccelerometerEvent& e);
  void system(const SystemEvent& e);

  // The orientation the device is in now.
  const std::string& currentOrientation() const { return orientation_; }
  void setCurrentOrientation(std::string o) { orientation_ = std::move(o); }

 private:
  template <class Fn>
  struct Entry {
    std::uint64_t id;
    Fn fn;
  };
  template <class Fn, class Ev, class Call>
  bool deliver(std::vector<Entry<Fn>>& list, const Ev& e, Call call);

  std::vector<Entry<KeyListener>> keys_;
  std::vector<Entry<OrientationListener>> orientations_;
  std::vector<Entry<AccelerometerListener>> accelerometers_;
  std::vector<Entry<SystemListener>> systems_;
  std::uint64_t nextId_ = 1;
  std::string orientation_ = "portrait";
};

}  // namespace kiln
