// The engine: the run loop, the display tree, transitions, device events, audio and the
// trace, over one backend. The app reaches the machine only through it.
#pragma once

#include <memory>
#include <string>

#include "kiln/audio/audio.h"
#include "kiln/backend/backend.h"
#include "kiln/core/run_loop.h"
#include "kiln/core/trace.h"
#include "kiln/device/device.h"
#include "kiln/device/keyboard.h"
#include "kiln/device/runtime_events.h"
#include "kiln/display/stage.h"
#include "kiln/net/network.h"
#include "kiln/physics/physics.h"
#include "kiln/tween/transition.h"
#include "kiln/widgets/bitmap_text.h"

namespace kiln {

class FacebookService;

struct EngineConfig {
  double width = 480;  // content size: the device screen in the orientation started in
  double height = 800;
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
  Clock& clock() { return backend_->clock(); }
  RunLoop& loop() { return loop_; }
  Scheduler& timers() { return loop_.timers(); }
  double now() const { return loop_.now(); }
  Stage& stage() { return stage_; }
  Transitions& transitions() { return transitions_; }
  RuntimeEvents& events() { return events_; }
  Device& device() { return device_; }
  Audio& audio() { return backend_->audio(); }
  Trace& trace() { return trace_; }
  Physics& physics() { return physics_; }
  Network& net() { return net_; }
  TextEffects& textEffects() { return textEffects_; }
  // The Facebook service, made on first use.
  FacebookService& facebook();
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
  TextEffects textEffects_;
  // After the loop and the trace, so that its work in flight ends before those go. Its
  // transport and task runner are the backend's.
  Network net_;
  // After the network: it goes first, so no reply reaches a service that is gone.
  std::unique_ptr<FacebookService> facebook_;
  Engine* previous_;
};

}  // namespace kiln
