// The SDL backend's input: SDL events become the engine's touches, keys, turns and tilts.
#include <climits>
#include <cmath>

#include "kiln/backend/sdl/key_names.h"
#include "kiln/backend/sdl/mixer_audio.h"
#include "kiln/backend/sdl/sdl_backend.h"
#include "kiln/backend/sdl/text_keys.h"
#include "kiln/engine.h"

namespace kiln {

void SdlBackend::pollInput(Engine& engine) {
  if (!videoStarted_) return;
  stopOnSignal(engine);
  if (mixer_) mixer_->pump();
  SDL_Event event;
  while (SDL_PollEvent(&event)) handle(engine, event);
  host_->pollInput(engine);
}

void SdlBackend::stopOnSignal(Engine& engine) {
  if (stopped_ || !stopSignal()) return;
  stopped_ = true;
  // The app ends as it does when its window closes; the signal is kept for whoever asks.
  engine.loop().guarded([&] { engine.events().system({"applicationExit"}); });
  engine.loop().quit(0);
}

void SdlBackend::waitForInput(double ms) {
  if (!videoStarted_) return;
  if (choice_.offscreen) {
    // No input comes offscreen but what the waker brings: SDL's offscreen driver has no wait
    // of its own and would poll every millisecond of the wait.
    offscreenWait_->wait(ms);
    return;
  }
  // SDL waits in whole milliseconds, or for ever; an event (input, a sound that ended, or the
  // wake that work posted to the loop or a stop signal pushes) ends the wait.
  const double whole = std::ceil(std::max(0.0, ms));
  SDL_WaitEventTimeout(nullptr, whole < INT_MAX ? static_cast<int>(whole) : -1);
}

void SdlBackend::pointer(Engine& engine, const char* phase, double x, double y, std::uint64_t id) {
  // Positions come in window units, which differ from output pixels on a dense screen.
  Presentation out = presentation();
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  if (w > 0 && h > 0) {
    x *= static_cast<double>(out.outputW) / w;
    y *= static_cast<double>(out.outputH) / h;
  }
  Point p = out.toContent(x, y);
  engine.touch(phase, p.x, p.y, id);
}

void SdlBackend::handleWindow(Engine& engine, const SDL_WindowEvent& e) {
  switch (e.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED: forceDraw_ = true; break;
    case SDL_WINDOWEVENT_MINIMIZED:
      audio().pauseAll();
      engine.loop().guarded([&] { engine.events().system({"applicationSuspend"}); });
      break;
    case SDL_WINDOWEVENT_RESTORED:
      audio().resumeAll();
      engine.loop().guarded([&] { engine.events().system({"applicationResume"}); });
      forceDraw_ = true;
      break;
    default: break;
  }
}

void SdlBackend::setTextInput(bool on) {
  if (!videoStarted_) return;
  if (on)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
  if (Engine::exists()) host_->textInput(Engine::current(), on);
}

bool SdlBackend::editText(Engine& engine, const SDL_Keysym& key) {
  TextKey what = textKey(key.sym, key.mod);
  if (what == TextKey::None || !engine.keyboard().focus()) return false;
  if (what == TextKey::Backspace) engine.editKey(EditKey::Backspace);
  if (what == TextKey::Return) engine.editKey(EditKey::Return);
  if (what == TextKey::SelectAll) engine.editKey(EditKey::SelectAll);
  if (what == TextKey::Paste) {
    // SDL answers "" when the clipboard holds no text; the copy is ours to free.
    if (char* clip = SDL_GetClipboardText()) {
      engine.typeText(clip);
      SDL_free(clip);
    }
  }
  return true;
}

void SdlBackend::handle(Engine& engine, const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      engine.loop().guarded([&] { engine.events().system({"applicationExit"}); });
      engine.loop().quit(0);
      break;
    case SDL_WINDOWEVENT: handleWindow(engine, event.window); break;
    case SDL_APP_WILLENTERBACKGROUND: audio().pauseAll(); break;
    case SDL_APP_DIDENTERFOREGROUND: audio().resumeAll(); break;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
      mouseDown_ = true;
      pointer(engine, "began", event.button.x, event.button.y, 0);
      break;
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
      pointer(engine, "moved", event.motion.x, event.motion.y, 0);
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT ||
          !mouseDown_)
        break;
      mouseDown_ = false;
      pointer(engine, "ended", event.button.x, event.button.y, 0);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      int w = 0, h = 0;
      SDL_GetWindowSize(window_, &w, &h);
      const char* phase = event.type == SDL_FINGERDOWN ? "began"
                          : event.type == SDL_FINGERUP ? "ended"
                                                       : "moved";
      // Finger ids are kept apart from the mouse's touch 0.
      pointer(engine, phase, event.tfinger.x * w, event.tfinger.y * h,
              static_cast<std::uint64_t>(event.tfinger.fingerId) + 1);
      break;
    }
    case SDL_TEXTINPUT: engine.typeText(event.text.text); break;
    case SDL_KEYDOWN: {
      // Before the repeat check: a held Backspace goes on deleting.
      if (editText(engine, event.key.keysym)) break;
      KeyAction action = keyAction(event.key.keysym.sym, event.key.keysym.mod,
                                   SDL_IsTextInputActive() == SDL_TRUE);
      if (action.kind == KeyAction::Key && !event.key.repeat) engine.key(action.name);
      deviceKeys_.apply(engine, action.kind, event.key.repeat != 0);  // turns and tilts
      break;
    }
    case SDL_SENSORUPDATE: {
      SDL_Sensor* sensor = SDL_SensorFromInstanceID(event.sensor.which);
      if (!sensor || SDL_SensorGetType(sensor) != SDL_SENSOR_ACCEL) break;
      const float* d = event.sensor.data;  // m/s² in the device's axes
      engine.tilt(d[0] / SDL_STANDARD_GRAVITY, d[1] / SDL_STANDARD_GRAVITY,
                  d[2] / SDL_STANDARD_GRAVITY);
      break;
    }
    default: break;
  }
}

}  // namespace kiln
