/*
 * Ties the backend, run loop, stage and device services of one run together and feeds input into
 * them. The constructor makes this engine the current one and gives the loop its frame systems and
 * hooks; start() then opens the trace, installs the display services and starts the backend. Input
 * reaches listeners inside loop_.guarded().
 */
#include "kiln/engine.h"

#include <stdexcept>

#include "kiln/backend/backend.h"
#include "kiln/core/log.h"

namespace kiln {
namespace {

Engine* currentEngine = nullptr;

// Fills in the backend's launcher only where the config brought none, on a copy, so config_ stays
// as given.
DeviceConfig withLauncher(DeviceConfig config, Backend& backend) {
  if (!config.launcher) config.launcher = backend.launcher();
  return config;
}

}  // namespace

// Members are built in the order engine.h declares them, not the order listed here: backend_ must
// stay first there, since the loop, the trace and the network are made from it.
Engine::Engine(std::unique_ptr<Backend> backend, EngineConfig config)
    : backend_(std::move(backend)),
      config_(std::move(config)),
      loop_(backend_->clock()),
      trace_(backend_->clock()),
      stage_(config_.width, config_.height, config_.deviceWidth, config_.deviceHeight),
      keyboard_([this](bool on) { backend_->setTextInput(on); }),
      transitions_(loop_),
      device_(withLauncher(config_.device, *backend_), trace_),
      net_(loop_, trace_, backend_->platform()),
      previous_(currentEngine) {
  currentEngine = this;
  forgetLoggedOnce();  // a new run says its warnings once in it
  loop_.addFrameSystem([this](const FrameInfo& f) { transitions_.step(f); },
                       [this] { return transitions_.runningCount() > 0; });
  // Physics after transitions: a body moved by a transition this frame is moved in the world.
  loop_.addFrameSystem([this](const FrameInfo& f) { physics_.step(f); },
                       [this] { return physics_.started() && physics_.bodyCount() > 0; });
  loop_.setHooks({.pollInput = [this] { backend_->pollInput(*this); },
                  .draw = [this] { backend_->draw(*this); },
                  .waitForInput = [this](double ms) { backend_->waitForInput(ms); }});
}

Engine::~Engine() {
  if (currentEngine == this) currentEngine = previous_;
  // The installed contentScale captures this engine, so it must not outlive it.
  setDisplayServices({});
}

Engine& Engine::current() {
  if (!currentEngine) throw std::logic_error("no kiln engine exists");
  return *currentEngine;
}

Clock& Engine::clock() {
  return backend_->clock();
}

Audio& Engine::audio() {
  return backend_->audio();
}

bool Engine::exists() {
  return currentEngine != nullptr;
}

bool Engine::start(std::string* error) {
  if (!config_.tracePath.empty() && !trace_.open(config_.tracePath, error)) return false;
  DisplayServices services = backend_->displayServices(*this);
  // Replaces any scale the backend gave, so that pictures are chosen for the scale the stage is
  // shown at.
  services.contentScale = [this] { return stage_.contentScale(); };
  setDisplayServices(std::move(services));
  return backend_->start(*this, error);
}

void Engine::touch(const std::string& phase, double x, double y, std::uint64_t touchId) {
  loop_.guarded([&] { stage_.touch(phase, x, y, now(), touchId); });
}

void Engine::tap(double x, double y) {
  // Uses touch() rather than Stage::tap(), so each phase is guarded and timed on its own.
  touch("began", x, y);
  touch("ended", x, y);
}

bool Engine::key(const std::string& name) {
  bool handled = false;
  loop_.guarded([&] { handled = events_.key({name, "down"}); });
  // Sent whatever the down answered; its own answer is dropped.
  loop_.guarded([&] { events_.key({name, "up"}); });
  return handled;
}

bool Engine::typeText(const std::string& utf8) {
  bool typed = false;
  loop_.guarded([&] { typed = keyboard_.typeText(utf8); });
  return typed;
}

bool Engine::editKey(EditKey key) {
  bool edited = false;
  loop_.guarded([&] { edited = keyboard_.editKey(key); });
  return edited;
}

void Engine::orient(const std::string& orientation) {
  // The backend hears of the turn before the listeners do.
  backend_->deviceTurned(*this, orientation);
  loop_.guarded([&] { events_.orientation({orientation}); });
}

void Engine::tilt(double xGravity, double yGravity, double zGravity) {
  loop_.guarded([&] { events_.accelerometer({xGravity, yGravity, zGravity}); });
}

}  // namespace kiln
