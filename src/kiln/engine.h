// The engine: the run loop, the display tree, transitions, device events, audio and the
// trace, over one backend. The app reaches the machine only through it.
// The services above it (Facebook, adverts, analytics, text effects) live in kiln_services,
// made and owned by the app (services/services.h). Only what the members below need is
// included: a file that uses the backend, audio or anything else includes its header itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kiln/core/run_loop.h"
#include "kiln/core/trace.h"
#include "kiln/device/device.h"
#include "kiln/device/keyboard.h"
#include "kiln/device/runtime_events.h"
#include "kiln/display/stage.h"
#include "kiln/net/network.h"
#include "kiln/physics/physics.h"
#include "kiln/tween/transition.h"

namespace kiln {

class Audio;
class Backend;

struct EngineConfig {
  // The content size the app lays out for, in the orientation started in.
  double width = 480;
  double height = 800;
  // The device screen in pixels, in the same orientation; 0: the content size. The content is
  // scaled to it, keeping its aspect, and extended to its edges (Stage::visible()).
  double deviceWidth = 0;
  double deviceHeight = 0;
  DeviceConfig device;
  std::string tracePath;  // "" = no trace file
};

class Engine {
 public:
  Engine(std::unique_ptr<Backend> backend, EngineConfig config);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine of this run (the one most recently made and not yet destroyed).
  static Engine& current();
  static bool exists();

  // Opens the backend and the trace; false with a plain message.
  bool start(std::string* error);

  const EngineConfig& config() const { return config_; }
  Backend& backend() { return *backend_; }
  Clock& clock();
  RunLoop& loop() { return loop_; }
  Scheduler& timers() { return loop_.timers(); }
  double now() const { return loop_.now(); }
  Stage& stage() { return stage_; }
  Transitions& transitions() { return transitions_; }
  RuntimeEvents& events() { return events_; }
  Device& device() { return device_; }
  Audio& audio();
  Trace& trace() { return trace_; }
  Physics& physics() { return physics_; }
  Network& net() { return net_; }
  // The keyboard focus (see keyboard.h).
  Keyboard& keyboard() { return keyboard_; }

  // Input as a device would deliver it; also what scripts use.
  void touch(const std::string& phase, double x, double y, std::uint64_t touchId = 0);
  void tap(double x, double y);
  bool key(const std::string& name);  // down then up; true when a listener handled the down
  void orient(const std::string& orientation);
  void tilt(double xGravity, double yGravity, double zGravity = 0);
  // Typed (or pasted) text and the editing keys, for the text box that has the keyboard focus;
  // false when none has it.
  bool typeText(const std::string& utf8);
  bool editKey(EditKey key);

 private:
  std::unique_ptr<Backend> backend_;
  EngineConfig config_;
  RunLoop loop_;
  Trace trace_;
  Stage stage_;
  Keyboard keyboard_;
  Transitions transitions_;
  RuntimeEvents events_;
  Device device_;
  Physics physics_;
  // After the loop and the trace, so that its work in flight ends before those go. Its
  // transport and task runner are the backend's.
  Network net_;
  Engine* previous_;
};

}  // namespace kiln
