// What surrounds the SDL backend, where that is more than a desktop. A desktop has nothing to
// add (this class as it stands). A browser page (backend/web/page_host.cpp) has a canvas that
// fills its viewport, WebGL as its one GL (nothing to probe), input of its own (the screen
// turned, the motion sensor, the browser's back) and an editor of its own laid over a focused
// text box, which brings up a phone's keyboard where SDL's text input does not.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kiln/backend/sdl/presentation.h"

namespace kiln {

class Engine;

class SdlHost {
 public:
  virtual ~SdlHost() = default;

  // A display to open a window on without DISPLAY or WAYLAND_DISPLAY (a page's canvas).
  virtual bool hasOwnDisplay() const { return false; }
  // Where the GL is the host's own (a browser's WebGL: never a CPU rasteriser), whether there is
  // one: "auto" then draws with it, or with the software renderer where there is none, without
  // asking a driver. Nothing: ask the driver, as on a desktop. The SDL render driver that draws
  // with the host's GL.
  virtual std::optional<bool> ownGl() const { return std::nullopt; }
  virtual const char* glRenderDriver() const { return "opengl"; }
  // The window is sized by the host (a canvas sized to its viewport, also when the device
  // turns): it is neither fitted to a desktop nor resized on a turn.
  virtual bool sizesWindow() const { return false; }
  // The orientation the device is in as the backend starts, where the host can tell.
  virtual std::optional<std::string> startOrientation() const { return std::nullopt; }

  // The backend has opened its window.
  virtual void started(Engine&) {}
  // Each turn's input stage, after SDL's own events.
  virtual void pollInput(Engine&) {}
  // Text input went on (a box took the keyboard focus) or off.
  virtual void textInput(Engine&, bool /*on*/) {}
  // Each turn's draw stage, before drawing: how the content is shown now, on a window of
  // `windowW` x `windowH` in its own units.
  virtual void drawing(Engine&, const Presentation&, int /*windowW*/, int /*windowH*/) {}
};

// This build's host: the desktop's (nothing added) or a browser page's.
std::unique_ptr<SdlHost> makeSdlHost();

}  // namespace kiln
