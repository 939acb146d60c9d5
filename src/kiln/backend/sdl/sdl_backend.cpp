#include "kiln/backend/sdl/sdl_backend.h"

#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "kiln/backend/headless/headless_audio.h"
#include "kiln/backend/sdl/gl_probe.h"
#include "kiln/backend/sdl/launcher.h"
#include "kiln/backend/sdl/mixer_audio.h"
#include "kiln/core/clock.h"
#include "kiln/core/log.h"
#include "kiln/display/image_probe.h"
#include "kiln/engine.h"
#include "kiln/platform/files.h"

namespace kiln {
namespace {

bool hasDisplay() {
  for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    auto v = environmentVariable(var);
    if (v && !v->empty()) return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<Backend> makeSdlBackend(const BackendChoice& choice, std::string* error) {
  if (choice.renderer != "auto" && choice.renderer != "gl" && choice.renderer != "software") {
    if (error) *error = "no renderer named '" + choice.renderer + "'; use auto, gl or software";
    return nullptr;
  }
  if (choice.clock == "virtual" && !choice.offscreen) {
    if (error) *error = "a window runs on the real clock: the virtual clock needs offscreen";
    return nullptr;
  }
  if (!choice.clock.empty() && choice.clock != "real" && choice.clock != "virtual") {
    if (error) *error = "no clock named '" + choice.clock + "'; use real or virtual";
    return nullptr;
  }
  return std::make_unique<SdlBackend>(choice);
}

#ifndef __EMSCRIPTEN__
std::unique_ptr<SdlHost> makeSdlHost() {
  return std::make_unique<SdlHost>();  // a desktop adds nothing
}
#endif

SdlBackend::SdlBackend(BackendChoice choice) : SdlBackend(std::move(choice), makeSdlHost()) {}

SdlBackend::SdlBackend(BackendChoice choice, std::unique_ptr<SdlHost> host)
    : choice_(std::move(choice)),
      host_(host ? std::move(host) : std::make_unique<SdlHost>()),
      virtual_(choice_.clock == "virtual" && choice_.offscreen) {
  fullRedraw_ = environmentVariable("KILN_FULL_REDRAW") == "1";
}

SdlBackend::~SdlBackend() {
  if (stopSignals_) stopSignals_->setWake(nullptr);  // no wake reaches SDL once it goes
  mixer_ = nullptr;
  audio_.reset();  // before SDL goes: the mixer closes its device
  scene_.reset();
  if (target_) SDL_DestroyTexture(target_);
  for (auto* s : sensors_) SDL_SensorClose(s);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (videoStarted_) {
    IMG_Quit();
    SDL_Quit();
  }
  stopSignals_.reset();  // after SDL has gone: the handlers before ours come back
}

bool SdlBackend::start(Engine& engine, std::string* error) {
  contentW_ = engine.config().width;
  contentH_ = engine.config().height;
  visible_ = engine.stage().visible();
  double scale = engine.stage().contentScale();
  deviceW_ = visible_.width() * scale;
  deviceH_ = visible_.height() * scale;
  // Started turned is landscapeRight, unless the host knows the device is turned the other way.
  auto held = host_->startOrientation();
  bool heldSideways = held && quarterTurns(*held).value_or(0) % 2 == 1;
  if (held && heldSideways == choice_.landscape)
    engine.events().setStartOrientation(*held);
  else if (choice_.landscape)
    engine.events().setStartOrientation("landscapeRight");
  startTurns_ = quarterTurns(engine.events().currentOrientation()).value_or(0);
  if (!openVideo(engine, error)) return false;
  // Work posted from another thread (a download, a sound that ended) ends the wait for input.
  engine.loop().setWaker(waker());
  openSensors();
  // Opens on a thread of its own: the first frame does not wait for it.
  openAudio(engine);
  if (auto site = siteSymbolFace())
    symbolFetch_ =
        std::make_unique<SymbolFaceFetch>(engine.loop(), *platform().http, fonts_, *site);
  host_->started(engine);
  return true;
}

bool SdlBackend::openVideo(Engine& engine, std::string* error) {
  if (!choice_.offscreen && !hasDisplay() && !host_->hasOwnDisplay()) {
    *error =
        "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set): use "
        "--offscreen to draw without a window, or run under xvfb-run";
    return false;
  }
  // Without a display SDL would quietly pick its offscreen driver: only on request.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, choice_.offscreen ? "offscreen" : nullptr);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // SDL would turn SIGINT and SIGTERM into a quit event like a closed window's: ours tell them
  // apart, so a script they cut short is not taken for one that ran to its end.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  stopSignals_ = std::make_unique<StopSignals>();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    *error = std::string("cannot start SDL video: ") + SDL_GetError();
    return false;
  }
  videoStarted_ = true;
  // SDL starts with text input on; here it is on only while a text box has the keyboard focus,
  // so that elsewhere Backspace is the back key.
  SDL_StopTextInput();
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  videoDriver_ = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "?";
  if (!choice_.offscreen && (videoDriver_ == "offscreen" || videoDriver_ == "dummy")) {
    // DISPLAY names no display that answers: SDL fell back to drawing nowhere.
    *error = "no display answers (SDL chose its " + videoDriver_ +
             " driver): use --offscreen to draw without a window, or run under xvfb-run";
    return false;
  }
  wakeEvent_ = SDL_RegisterEvents(1);
  // A stop signal ends the wait for input as a post does: the loop sees it at once.
  stopSignals_->setWake(waker());

  int w = 0, h = 0;
  Presentation::windowSize(deviceW_, deviceH_, 0, &w, &h);
  // "auto" decides before the window is made: a GL window alone loads the GL driver. The host's
  // own GL is asked nothing.
  const std::optional<bool> ownGl = host_->ownGl();
  bool gl = choice_.renderer == "gl" ||
            (choice_.renderer == "auto" && (ownGl ? *ownGl : glLooksHardware(engine)));
  // A window follows a resize, and on a dense desktop draws at its full pixels. A canvas drawn
  // in software is drawn at its own size: the page's framebuffer is as large as the window.
  bool dense = gl || !host_->sizesWindow();
  Uint32 flags =
      (gl ? SDL_WINDOW_OPENGL : 0) |
      (choice_.offscreen ? SDL_WINDOW_HIDDEN
                         : SDL_WINDOW_RESIZABLE | (dense ? SDL_WINDOW_ALLOW_HIGHDPI : 0));
  const std::string title = engine.config().device.appName;
  int windowW = w, windowH = h;
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  if (!choice_.offscreen && !host_->sizesWindow())
    fitWindowToDesktop(title, &windowW, &windowH, &x, &y);
  window_ = SDL_CreateWindow(title.c_str(), x, y, windowW, windowH, flags);
  if (!window_) {
    *error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  if (choice_.renderer == "auto" && gl && !ownGl) gl = glIsHardware(engine);
  if (!makeRenderer(gl)) {
    *error = std::string("cannot make a renderer: ") + SDL_GetError();
    return false;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  rendererName_ = info.name ? info.name : "?";
  // Offscreen, the software renderer draws into the hidden window's surface, which nothing
  // presents or clears: it keeps the frame, and a target beside it would be a second frame.
  if (choice_.offscreen && rendererName_ != "software" && !makeOffscreenTarget(w, h, error))
    return false;
  if (keepsFrameInTarget()) fitWindowTarget();
  log(LogLevel::Info, "video driver " + videoDriver_ + ", renderer " + rendererName_ +
                          (glRenderer_.empty() ? "" : " (GL: " + glRenderer_ + ")") +
                          (virtual_ ? ", virtual clock" : ""));
  scene_ = std::make_unique<SceneRenderer>(renderer_, fonts_);
  scene_->setWholeStretchedPictures(rendererName_ == "software");
  scene_->setSoftwareRasteriser(rendererName_ == "software");
  // Its frame is a surface (the window's, or the offscreen target's) that it can blit onto
  // itself; a GL texture cannot be drawn into itself.
  scene_->setShiftFrames(rendererName_ == "software");
  return true;
}

bool SdlBackend::glIsHardware(Engine& engine) {
  std::string why;
  auto name = glRendererName(window_, &why);
  if (name) keepGlAnswer(engine, *name);
  if (!name) {
    log(LogLevel::Info, why + ": drawing with the software renderer");
    return false;
  }
  glRenderer_ = *name;
  if (!isSoftwareRasteriser(*name)) return true;
  log(LogLevel::Info,
      "GL draws on the CPU here (" + *name + "): drawing with the software renderer instead");
  return false;
}

std::string SdlBackend::glAnswerFile(Engine& engine) {
  auto folder = engine.device().stateFolder();
  return folder ? *folder + "/" + kGlAnswerFile : std::string();
}

void SdlBackend::keepGlAnswer(Engine& engine, const std::string& renderer) {
  std::string file = glAnswerFile(engine), error;
  auto kept = file.empty() ? std::nullopt : readGlAnswer(file, videoDriver_);
  if (file.empty() || (kept && kept->renderer == renderer)) return;
  if (!writeGlAnswer(file, videoDriver_, {renderer, wallClockSeconds()}, &error))
    log(LogLevel::Warn, "cannot keep the GL driver's name: " + error);
}

bool SdlBackend::glLooksHardware(Engine& engine) {
  // Asking the GL driver in this process would load it, and keep it loaded, even where its
  // answer is to draw without it: the answer is kept per machine, and asked for in a child
  // process once the first frame is out, for the next start, where there is none yet or it
  // has grown old. Waiting for the child would hold the first frame up by its whole start.
  std::string file = glAnswerFile(engine);
  auto kept = file.empty() ? std::nullopt : readGlAnswer(file, videoDriver_);
  if (kept) {
    glRenderer_ = kept->renderer;
    if (wallClockSeconds() - kept->asked > kGlAnswerLifeSeconds) recheckGl_ = true;
  } else if (!file.empty()) {
    recheckGl_ = true;
    log(LogLevel::Info,
        "the GL driver has not been asked on this machine yet: drawing with the software "
        "renderer, and asking it for the next start");
    return false;
  } else {
    // Nowhere to keep the answer: ask now.
    std::string why;
    auto name = glRendererNameInChild(videoDriver_, &why);
    if (!name) {
      log(LogLevel::Info, "cannot ask the GL driver (" + why + "): asking it here");
      return true;  // glIsHardware() asks in this process
    }
    glRenderer_ = *name;
    keepGlAnswer(engine, *name);
  }
  if (glRenderer_.empty()) {
    log(LogLevel::Info, "no GL here: drawing with the software renderer");
    return false;
  }
  if (!isSoftwareRasteriser(glRenderer_)) return true;
  log(LogLevel::Info,
      "GL draws on the CPU here (" + glRenderer_ + "): drawing with the software renderer instead");
  return false;
}

void SdlBackend::recheckGlLater(Engine& engine) {
  if (!recheckGl_) return;
  recheckGl_ = false;
  // The child runs beside the app and keeps its answer itself, for the next start.
  std::string error;
  if (!keepGlRendererNameFromChild(videoDriver_, glAnswerFile(engine), &error))
    log(LogLevel::Warn, "cannot ask the GL driver: " + error);
}

bool SdlBackend::makeRenderer(bool gl) {
  if (gl) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, host_->glRenderDriver());
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (renderer_) return true;
    log(LogLevel::Warn,
        std::string("no GL renderer (") + SDL_GetError() + "): drawing with the software renderer");
  }
  // Without this SDL backs the window's surface with a GL texture, and every frame drawn in
  // software is drawn once more by GL.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  return renderer_ != nullptr;
}

void SdlBackend::openAudio(Engine& engine) {
  auto resolve = [&engine](const std::string& p) { return engine.device().resourcePath(p); };
  if (virtual_) {
    // A mixer plays in real time: on the virtual clock each sound lasts as long as its file.
    auto timed = std::make_unique<TimedAudio>(engine.loop(), engine.trace(), resolve);
    timed->setHasDevice(false);  // nothing is heard
    audio_ = std::move(timed);
    return;
  }
  std::string why;
  audio_ = MixerAudio::open(engine.loop(), engine.trace(), resolve, waker(), &why);
  if (audio_) {
    mixer_ = static_cast<MixerAudio*>(audio_.get());
    return;
  }
  log(LogLevel::Warn, "no sound (" + why + "): sounds are silent and last as long as their files");
  auto timed = std::make_unique<TimedAudio>(engine.loop(), engine.trace(), resolve);
  timed->setHasDevice(false);
  audio_ = std::move(timed);
}

std::function<void()> SdlBackend::waker() const {
  std::shared_ptr<WakeableWait> offscreen = choice_.offscreen ? offscreenWait_ : nullptr;
  return [wake = wakeEvent_, offscreen] {
    SDL_Event e{};
    e.type = wake;
    SDL_PushEvent(&e);
    if (offscreen) offscreen->wake();
  };
}

void SdlBackend::openSensors() {
  if (SDL_InitSubSystem(SDL_INIT_SENSOR) != 0) return;
  for (int i = 0; i < SDL_NumSensors(); ++i)
    if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL)
      if (SDL_Sensor* s = SDL_SensorOpen(i)) sensors_.push_back(s);
  // While the sensors are up, SDL's wait for events wakes every 3 s to poll them: without an
  // accelerometer (a desktop) they go.
  if (sensors_.empty()) SDL_QuitSubSystem(SDL_INIT_SENSOR);
}

DisplayServices SdlBackend::displayServices(Engine& engine) {
  return {.measureImage = probeImageSize,
          .measureText = [this](const TextStyle& style,
                                const std::string& text) { return fonts_.measure(style, text); },
          .resolveResource =
              [&engine](const std::string& p) { return engine.device().resourcePath(p); },
          .preparePicture =
              [this](const std::string& file) {
                if (scene_) scene_->prepare(file);
              },
          .forgetPicture =
              [this](const std::string& file) {
                if (scene_) scene_->forget(file);
              },
          .releasePicture =
              [this](const std::string& file) {
                if (scene_) scene_->forget(file);
              }};
}

Audio& SdlBackend::audio() {
  if (!audio_) throw std::logic_error("the SDL backend was not started");
  return *audio_;
}

bool SdlBackend::makeOffscreenTarget(int w, int h, std::string* error) {
  if (target_) SDL_DestroyTexture(target_);
  target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!target_ || SDL_SetRenderTarget(renderer_, target_) != 0) {
    if (error) *error = std::string("cannot make an offscreen frame: ") + SDL_GetError();
    return false;
  }
  targetW_ = w;
  targetH_ = h;
  return true;
}

void SdlBackend::fitWindowTarget() {
  SDL_SetRenderTarget(renderer_, nullptr);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  std::string error;
  if (target_ && w == targetW_ && h == targetH_) {
    SDL_SetRenderTarget(renderer_, target_);
  } else if (!makeOffscreenTarget(w, h, &error)) {
    // Without its kept frame the window is drawn whole, straight into the back buffer.
    log(LogLevel::Warn, error + ": every frame is drawn whole");
    if (target_) SDL_DestroyTexture(target_);
    target_ = nullptr;
    fullRedraw_ = true;
  }
  forceDraw_ = true;
}

void SdlBackend::fitWindowToDesktop(const std::string& appName, int* w, int* h, int* x, int* y) {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
  WindowFit fit = fitWindow(*w, *h, usable.w, usable.h);
  if (fit.scale >= 1) return;
  // Said once, where the one who asked for the size reads it: the window is not the size given.
  std::fprintf(stderr,
               "%s: a screen of %dx%d pixels is larger than the desktop's usable %dx%d: the window "
               "shows it at %dx%d\n",
               appName.c_str(), *w, *h, usable.w, usable.h, fit.w, fit.h);
  *w = fit.w;
  *h = fit.h;
  // Centred on the usable area, not the whole display: no edge under the desktop's bars.
  *x = usable.x + (usable.w - fit.w) / 2;
  *y = usable.y + (usable.h - fit.h) / 2;
}

Presentation SdlBackend::presentation() const {
  Presentation p{contentW_, contentH_, turns_, targetW_, targetH_, visible_};
  if (renderer_ && !target_) SDL_GetRendererOutputSize(renderer_, &p.outputW, &p.outputH);
  return p;
}

std::vector<SDL_Rect> SdlBackend::render(Engine& engine) {
  if (forceDraw_ && keepsFrameInTarget() && target_) fitWindowTarget();
  bool everything = forceDraw_ || fullRedraw_;
  drawnRevision_ = displayRevision();
  forceDraw_ = false;
  Presentation p = presentation();
  SDL_Rect screen = p.screenRect();
  return scene_->drawChanges(engine.stage().layers(), p.contentToOutput(), p.outputW, p.outputH,
                             everything, &screen);
}

void SdlBackend::present(const std::vector<SDL_Rect>& damaged) {
  if (choice_.offscreen) {
    // Offscreen, presenting flushes nothing: without waiting for the frame here, GL would
    // drop it unrasterised at the next clear, and an offscreen frame would cost nothing real.
    Uint32 pixel = 0;
    SDL_Rect one{0, 0, 1, 1};
    SDL_RenderReadPixels(renderer_, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, sizeof pixel);
    SDL_RenderPresent(renderer_);
  } else if (target_) {
    // The kept frame goes to the back buffer whole: after a swap its contents are undefined.
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderCopy(renderer_, target_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    SDL_SetRenderTarget(renderer_, target_);
  } else if (rendererName_ == "software" && !damaged.empty()) {
    // The window's surface is the frame: only the repainted parts go to the screen.
    SDL_RenderFlush(renderer_);
    SDL_UpdateWindowSurfaceRects(window_, damaged.data(), static_cast<int>(damaged.size()));
  } else {
    SDL_RenderPresent(renderer_);
  }
  ++framesPresented_;
}

void SdlBackend::takeNewFaces(Engine& engine) {
  if (!scene_ || fonts_.facesChanged() == facesSeen_) return;
  facesSeen_ = fonts_.facesChanged();
  scene_->forgetTextsAwaitingFaces();
  measureTextsAgain(engine.stage().layers());
  forceDraw_ = true;
}

void SdlBackend::draw(Engine& engine) {
  takeNewFaces(engine);
  if (window_) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    host_->drawing(engine, presentation(), w, h);
  }
  if (!scene_ || (!forceDraw_ && displayRevision() == drawnRevision_)) return;
  std::vector<SDL_Rect> damaged = render(engine);
  // A frame where nothing drawn changed is neither drawn nor presented.
  if (!damaged.empty()) present(damaged);
  recheckGlLater(engine);
}

SurfaceRef SdlBackend::readFrame(Engine& engine, std::string* error) {
  if (!scene_) {
    if (error) *error = "the SDL backend was not started";
    return nullptr;
  }
  takeNewFaces(engine);
  // Read before presenting: after a present the back buffer's contents are undefined.
  std::vector<SDL_Rect> damaged = render(engine);
  Presentation p = presentation();
  SurfaceRef frame(
      SDL_CreateRGBSurfaceWithFormat(0, p.outputW, p.outputH, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!frame || SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, frame->pixels,
                                     frame->pitch) != 0) {
    if (error) *error = std::string("cannot read the frame: ") + SDL_GetError();
    frame.reset();
  }
  if (!damaged.empty()) present(damaged);
  return frame;
}

bool SdlBackend::shot(Engine& engine, const std::string& path, std::string* error) {
  SurfaceRef frame = readFrame(engine, error);
  if (!frame) return false;
  if (IMG_SavePNG(frame.get(), path.c_str()) != 0) {
    if (error) *error = "cannot save " + path + ": " + IMG_GetError();
    return false;
  }
  return true;
}

void SdlBackend::deviceTurned(Engine&, const std::string& orientation) {
  auto turns = quarterTurns(orientation);
  if (!turns || !window_) return;
  turns_ = *turns - startTurns_;
  forceDraw_ = true;
  // The host's window has the shape its viewport has taken (the browser turned it).
  if (host_->sizesWindow()) return;
  int w = 0, h = 0;
  Presentation::windowSize(deviceW_, deviceH_, turns_, &w, &h);
  // A window turned may no longer fit the desktop: it is shrunk to fit again, quietly.
  WindowFit fit{1, w, h};
  SDL_Rect usable{};
  if (!choice_.offscreen && SDL_GetDisplayUsableBounds(0, &usable) == 0)
    fit = fitWindow(w, h, usable.w, usable.h);
  SDL_SetWindowSize(window_, fit.w, fit.h);
  if (target_) {
    std::string error;
    if (!makeOffscreenTarget(w, h, &error)) log(LogLevel::Error, error);
  }
}

std::function<bool(const std::string&, std::string*)> SdlBackend::launcher() {
  return openInBrowser;
}

}  // namespace kiln
