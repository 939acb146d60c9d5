// The backend contract: what a backend supplies to the engine. One is chosen at start by name;
// both run the same app code. An operation a backend cannot do logs once and does nothing.
#pragma once

#include <functional>
#include <string>

#include "kiln/audio/audio.h"
#include "kiln/core/clock.h"
#include "kiln/display/picture.h"
#include "kiln/platform/platform.h"

namespace kiln {

class Engine;

class Backend {
 public:
  virtual ~Backend() = default;

  virtual std::string name() const = 0;
  virtual Clock& clock() = 0;
  // Opens what the backend needs (a window, a sound device); false with a plain message.
  virtual bool start(Engine& engine, std::string* error) = 0;
  // How images and texts are measured, and how resource paths are found.
  virtual DisplayServices displayServices(Engine& engine) = 0;
  virtual Audio& audio() = 0;
  // The machine's network and threads (platform.h), owned by the backend: they outlive the
  // engine.
  virtual Platform platform() = 0;

  // Turn stages: take pending input into the engine; draw the display tree if it changed.
  virtual void pollInput(Engine&) {}
  virtual void draw(Engine&) {}
  // Blocks until input comes or `ms` pass (real clocks only).
  virtual void waitForInput(double ms) { (void)ms; }
  // Saves exactly the frame shown as a PNG file.
  virtual bool shot(Engine& engine, const std::string& path, std::string* error) = 0;
  // The device was turned: present the content turned.
  virtual void deviceTurned(Engine&, const std::string& orientation) { (void)orientation; }
  // The signal (SIGINT, SIGTERM) that asked the app to end, or 0: a run it cut short did not
  // finish what it was doing.
  virtual int stopSignal() const { return 0; }
  // Turns text input on (a box has the keyboard focus) or off: typed text then arrives as
  // Engine::typeText, and Backspace and Return as Engine::editKey.
  virtual void setTextInput(bool on) { (void)on; }
  // Opens an address outside the app; empty when the backend opens none.
  virtual std::function<bool(const std::string& url, std::string* error)> launcher() { return {}; }
};

}  // namespace kiln
