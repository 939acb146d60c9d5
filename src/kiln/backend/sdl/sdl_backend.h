// The SDL backend: a window (or the same frames offscreen) drawn with SDL_RenderGeometry,
// mouse, touch, keys and the accelerometer as engine input, SDL_mixer sound, SDL_ttf type, and
// a browser opened through xdg-open. Runs on the real clock; offscreen also on the virtual one,
// where sounds are timed from their files as on the headless backend, so that every run shows
// the same frames at the same moments.
#pragma once

#include <SDL.h>

#include <memory>
#include <vector>

#include "kiln/backend/backend.h"
#include "kiln/backend/backends.h"
#include "kiln/backend/sdl/device_keys.h"
#include "kiln/backend/sdl/fonts.h"
#include "kiln/backend/sdl/presentation.h"
#include "kiln/backend/sdl/scene_renderer.h"
#include "kiln/backend/sdl/sdl_factory.h"
#include "kiln/backend/sdl/sdl_host.h"
#include "kiln/backend/sdl/symbol_face_fetch.h"
#include "kiln/platform/stop_signals.h"
#include "kiln/backend/sdl/wakeable_wait.h"
#include "kiln/platform/native_platform.h"

namespace kiln {

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfaceRef = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

class SdlBackend : public Backend {
 public:
  // On this build's host (makeSdlHost()), or on the one given.
  explicit SdlBackend(BackendChoice choice);
  SdlBackend(BackendChoice choice, std::unique_ptr<SdlHost> host);
  ~SdlBackend() override;

  std::string name() const override { return "sdl"; }
  Clock& clock() override {
    return virtual_ ? static_cast<Clock&>(virtualClock_) : static_cast<Clock&>(realClock_);
  }
  bool start(Engine& engine, std::string* error) override;
  DisplayServices displayServices(Engine& engine) override;
  Audio& audio() override;
  Platform platform() override { return platform_.services(); }

  void pollInput(Engine& engine) override;
  void draw(Engine& engine) override;
  void waitForInput(double ms) override;
  bool shot(Engine& engine, const std::string& path, std::string* error) override;
  void deviceTurned(Engine& engine, const std::string& orientation) override;
  std::function<bool(const std::string& url, std::string* error)> launcher() override;
  void setTextInput(bool on) override;
  int stopSignal() const override { return stopSignals_ ? StopSignals::received() : 0; }

  // Draws the frame now and reads it back as it is shown (ARGB8888), then presents it.
  SurfaceRef readFrame(Engine& engine, std::string* error);
  std::uint64_t framesPresented() const { return framesPresented_; }
  const std::string& videoDriver() const { return videoDriver_; }
  // The event type that ends the wait for input when work is posted to the loop.
  Uint32 wakeEventType() const { return wakeEvent_; }
  // How many times the offscreen wait for input has slept (once a wait, never a poll).
  std::uint64_t offscreenWaitSleeps() const { return offscreenWait_->sleeps(); }
  const std::string& rendererName() const { return rendererName_; }
  const SceneRenderer* sceneRenderer() const { return scene_.get(); }
  Fonts& fonts() { return fonts_; }
  Presentation presentation() const;
  // Repaints the whole frame whenever anything changed, rather than only what changed.
  void setFullRedraw(bool on) { fullRedraw_ = on; }
  bool fullRedraw() const { return fullRedraw_; }

 private:
  bool openVideo(Engine& engine, std::string* error);
  // Shrinks a window size larger than the desktop's usable area to fit, and places it there,
  // saying so.
  void fitWindowToDesktop(const std::string& appName, int* w, int* h, int* x, int* y);
  // Asked by the "auto" renderer: false where GL is missing or draws on the CPU.
  bool glIsHardware(Engine& engine);
  // The same from the answer kept in the state folder, or from a child process.
  bool glLooksHardware(Engine& engine);
  std::string glAnswerFile(Engine& engine);
  void keepGlAnswer(Engine& engine, const std::string& renderer);
  // A missing or old kept answer is asked for once the first frame is out.
  void recheckGlLater(Engine& engine);
  static constexpr const char* kGlAnswerFile = "kiln_gl_renderer.txt";
  static constexpr long kGlAnswerLifeSeconds = 7 * 24 * 3600;
  bool recheckGl_ = false;
  bool makeRenderer(bool gl);
  void openAudio(Engine& engine);
  // Ends the wait for input; called on any thread.
  std::function<void()> waker() const;
  void openSensors();
  // Draws what changed since the last frame (everything when forced) and answers the output
  // rectangles repainted.
  std::vector<SDL_Rect> render(Engine& engine);
  void present(const std::vector<SDL_Rect>& damaged);
  // A face came that texts drawn before wait for: they are measured and drawn again, in a
  // whole frame.
  void takeNewFaces(Engine& engine);
  // A GL window's frame is kept in target_, of the window's output size.
  bool keepsFrameInTarget() const {
    return !choice_.offscreen && (rendererName_ == "opengl" || rendererName_ == "opengles2");
  }
  void fitWindowTarget();
  void handle(Engine& engine, const SDL_Event& event);
  void stopOnSignal(Engine& engine);
  void handleWindow(Engine& engine, const SDL_WindowEvent& event);
  void pointer(Engine& engine, const char* phase, double x, double y, std::uint64_t id);
  // A key that edits the focused text box goes there alone: true when it did.
  bool editText(Engine& engine, const SDL_Keysym& key);

  BackendChoice choice_;
  std::unique_ptr<SdlHost> host_;
  bool virtual_;
  RealClock realClock_;
  VirtualClock virtualClock_;
  Fonts fonts_;
  NativePlatform platform_;
  // In a page whose site holds the symbol face: fetches it when a text first needs it.
  std::unique_ptr<SymbolFaceFetch> symbolFetch_;
  std::uint64_t facesSeen_ = 0;
  std::unique_ptr<Audio> audio_;
  class MixerAudio* mixer_ = nullptr;  // audio_, when it is the mixer
  std::unique_ptr<StopSignals> stopSignals_;
  bool stopped_ = false;  // a stop signal has ended the run loop
  bool makeOffscreenTarget(int w, int h, std::string* error);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  // Offscreen, frames are drawn into this texture of the presented size: a hidden window's GL
  // surface keeps its first size when the device turns. A GL window draws into one too, as
  // its back buffer does not keep the last frame for the next to change only parts of it.
  SDL_Texture* target_ = nullptr;
  int targetW_ = 0, targetH_ = 0;
  std::unique_ptr<SceneRenderer> scene_;
  std::vector<SDL_Sensor*> sensors_;
  bool videoStarted_ = false;
  Uint32 wakeEvent_ = 0;
  // Offscreen on the real clock the wait for input sleeps here: SDL's would poll.
  std::shared_ptr<WakeableWait> offscreenWait_ = std::make_shared<WakeableWait>();
  std::string videoDriver_, rendererName_, glRenderer_;
  double contentW_ = 0, contentH_ = 0;
  Bounds visible_;                    // the device screen in content units
  double deviceW_ = 0, deviceH_ = 0;  // the device screen in pixels, as started
  int startTurns_ = 0;                // the orientation started in
  int turns_ = 0;                     // quarter turns of the device since the start
  std::uint64_t drawnRevision_ = 0;
  bool forceDraw_ = true;
  // KILN_FULL_REDRAW=1 repaints the whole frame whenever anything changed: for comparing.
  bool fullRedraw_ = false;
  bool mouseDown_ = false;
  DeviceKeys deviceKeys_;  // the tilt the arrow keys gave
  std::uint64_t framesPresented_ = 0;
};

}  // namespace kiln
