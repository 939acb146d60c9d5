// Audio on SDL_mixer: 32 channels, 44.1 kHz, a buffer of 1024 frames. Completions come from
// the mixer's thread and are posted to the run loop; nothing else happens on that thread.
// Behaves as the headless TimedAudio does: the same completions, the same trace lines.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

#include "kiln/audio/channel_audio.h"

namespace kiln {

class MixerAudio : public ChannelAudio {
 public:
  static constexpr int kRate = 44100;
  static constexpr int kBufferFrames = 1024;

  using Resolve = std::function<std::string(const std::string&)>;

  // Opens the sound device, falling back to SDL's dummy driver (silent, but in real time).
  // Null, with `error`, when even that cannot open. `wake` interrupts the loop's wait for
  // input; it is called from the mixer's thread.
  static std::unique_ptr<MixerAudio> open(RunLoop& loop, Trace& trace, Resolve resolve,
                                          std::function<void()> wake, std::string* error);
  ~MixerAudio() override;

  // The audio driver in use ("pulseaudio", "alsa", "dummy", ...).
  const std::string& driver() const { return driver_; }

  StreamRef loadStream(const std::string& file) override;
  int play(const StreamRef& stream, PlayOptions options) override;
  void release(const StreamRef& stream) override;
  void pauseAll() override;
  void resumeAll() override;

 private:
  MixerAudio(RunLoop& loop, Trace& trace, Resolve resolve, std::function<void()> wake);
  static void SDLCALL channelFinished(int mixChannel);
  void voiceEnded(int channel, std::uint64_t generation);
  void halt(int channel) override;

  Resolve resolve_;
  std::function<void()> wake_;
  std::string driver_;
  int rate_ = kRate;
  int bytesPerFrame_ = 4;
  // Read on the mixer's thread when a channel ends.
  std::array<std::atomic<std::uint64_t>, kChannels + 1> generations_{};
  bool paused_ = false;
};

}  // namespace kiln
