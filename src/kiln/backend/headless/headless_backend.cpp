/*
 * Runs the engine with nothing shown: start makes the timed audio, image sizes are probed, text is
 * estimated, and a shot reports success without writing a picture. start must come before audio(),
 * which throws otherwise. The resource lambdas hold the engine by reference, so it must outlive
 * them.
 */
#include "kiln/backend/headless/headless_backend.h"

#include "kiln/core/log.h"
#include "kiln/display/image_probe.h"
#include "kiln/engine.h"

namespace kiln {

bool HeadlessBackend::start(Engine& engine, std::string*) {
  if (landscape_) engine.events().setStartOrientation("landscapeRight");
  audio_ = std::make_unique<TimedAudio>(
      engine.loop(), engine.trace(),
      [&engine](const std::string& p) { return engine.device().resourcePath(p); });
  return true;
}

DisplayServices HeadlessBackend::displayServices(Engine& engine) {
  // The picture hooks stay empty, as nothing is drawn.
  return {.measureImage = probeImageSize,
          .measureText = estimateText,
          .resolveResource =
              [&engine](const std::string& p) { return engine.device().resourcePath(p); },
          .preparePicture = {},
          .forgetPicture = {}};
}

Audio& HeadlessBackend::audio() {
  if (!audio_) throw std::logic_error("the headless backend was not started");
  return *audio_;
}

bool HeadlessBackend::shot(Engine&, const std::string& path, std::string*) {
  logOnce(LogLevel::Info, "the headless backend draws nothing: no picture for " + path);
  return true;
}

}  // namespace kiln
