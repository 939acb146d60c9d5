#include "kiln/device/runtime_events.h"

#include <algorithm>

namespace kiln {

std::uint64_t RuntimeEvents::onKey(KeyListener fn) {
  keys_.push_back({nextId_, std::move(fn)});
  return nextId_++;
}
std::uint64_t RuntimeEvents::onOrientation(OrientationListener fn) {
  orientations_.push_back({nextId_, std::move(fn)});
  return nextId_++;
}
std::uint64_t RuntimeEvents::onAccelerometer(AccelerometerListener fn) {
  accelerometers_.push_back({nextId_, std::move(fn)});
  return nextId_++;
}
std::uint64_t RuntimeEvents::onSystem(SystemListener fn) {
  systems_.push_back({nextId_, std::move(fn)});
  return nextId_++;
}

void RuntimeEvents::remove(std::uint64_t id) {
  auto drop = [id](auto& list) { std::erase_if(list, [id](const auto& e) { return e.id == id; }); };
  drop(keys_);
  drop(orientations_);
  drop(accelerometers_);
  drop(systems_);
}

// Listeners may add or remove listeners while being called: call those present at the start
// that are still present when their turn comes.
template <class Fn, class Ev, class Call>
bool RuntimeEvents::deliver(std::vector<Entry<Fn>>& list, const Ev& e, Call call) {
  std::vector<std::uint64_t> ids;
  for (const auto& entry : list) ids.push_back(entry.id);
  for (auto id : ids) {
    auto it = std::find_if(list.begin(), list.end(), [id](const auto& x) { return x.id == id; });
    if (it == list.end()) continue;
    Fn fn = it->fn;
    if (call(fn, e)) return true;
  }
  return false;
}

bool RuntimeEvents::key(const KeyEvent& e) {
  return deliver(keys_, e, [](const KeyListener& fn, const KeyEvent& ev) { return fn(ev); });
}

void RuntimeEvents::orientation(const OrientationEvent& e) {
  orientation_ = e.type;
  deliver(orientations_, e, [](const OrientationListener& fn, const OrientationEvent& ev) {
    fn(ev);
    return false;
  });
}

void RuntimeEvents::accelerometer(const AccelerometerEvent& e) {
  deliver(accelerometers_, e, [](const AccelerometerListener& fn, const AccelerometerEvent& ev) {
    fn(ev);
    return false;
  });
}

void RuntimeEvents::system(const SystemEvent& e) {
  deliver(systems_, e, [](const SystemListener& fn, const SystemEvent& ev) {
    fn(ev);
    return false;
  });
}

}  // namespace kiln
