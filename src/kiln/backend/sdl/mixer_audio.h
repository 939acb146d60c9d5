// Audio on SDL_mixer: 32 channels, 44.1 kHz, a buffer of 512 frames. The device opens on a
// worker of its own, so that starting (which takes a tenth of a second where there is no sound
// card) holds up nothing else: sounds asked for in the meantime start once it is open, at the
// first turn after (the owner calls pump() each turn).
// Completions come from the mixer's thread and are posted to the run loop; nothing else happens
// on that thread. Behaves as the headless TimedAudio does: the same completions, the same trace
// lines.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "kiln/audio/channel_audio.h"
#include "kiln/audio/device_rest.h"
#include "kiln/audio/sound_cache.h"
#include "kiln/platform/desktop/thread_task_runner.h"

namespace kiln {

class MixerAudio : public ChannelAudio {
 public:
  static constexpr int kRate = 44100;
  // An open device keeps about a buffer of silence queued at the sound server, which a sound
  // played then waits behind: 1024 frames put its first sample 20 ms (up to 24) after the play,
  // 512 put it 11 ms (bench/audio/sink_latency).
  static constexpr int kBufferFrames = 512;
  // Decoded sounds kept for playing again: 4 MiB is about 24 s of the device's 44.1 kHz
  // stereo, a nag's two clips and a screen's effects several times over.
  static constexpr std::size_t kCacheBytes = 4u << 20;
  // A clip longer than this plays as it is decoded (SDL_mixer's music stream, one clip at a
  // time) instead of being decoded whole: About's 24 s music would take 4.2 MB decoded, and
  // about twice that while it was being decoded. A second long clip while one streams is
  // decoded whole to play beside it.
  static constexpr double kStreamLongerThanMs = 8000;

  using Resolve = std::function<std::string(const std::string&)>;
  // Opens the device (on the opening thread); false with a plain message.
  using Opener = std::function<bool(std::string* error)>;

  // Starts opening the sound device, falling back to SDL's dummy driver (silent, but in real
  // time). Null, with `error`, when a mixer is open already. `wake` interrupts the loop's wait
  // for input; it is called from other threads. Where even the dummy driver cannot open, sounds
  // are silent and last as long as their files.
  static std::unique_ptr<MixerAudio> open(RunLoop& loop, Trace& trace, Resolve resolve,
                                          std::function<void()> wake, std::string* error,
                                          Opener opener = openSoundDevice);
  ~MixerAudio() override;

  // The device, or the dummy driver where there is no device (also where SDL_AUDIODRIVER names
  // a driver that cannot open); safe on any thread. Once the answer is pumped the driver in use
  // is logged, and a run that has no sound it did not ask for says so on standard error, once.
  static bool openSoundDevice(std::string* error);
  // Standard error hears once per process that a run has no sound; tests that look for the line
  // in a process that already said it start it afresh.
  static void forgetToldRunningSilently();

  // On the loop's thread, once a turn: takes the device's answer once it has come.
  void pump();
  // False while the device is still opening.
  bool settled() const { return state_ != State::Opening; }
  // The audio driver in use ("pulseaudio", "alsa", "dummy", ...); empty until open.
  const std::string& driver() const { return driver_; }
  std::size_t cachedSounds() const { return cache_.size(); }
  // While nothing plays the device is closed (its thread would pull silence for ever); it
  // opens again, on the same driver, before the next play. How long after the last sound
  // ended: set before the device has opened.
  void setRestAfter(double ms) { restAfterMs_ = ms; }
  // Which clips stream (see kStreamLongerThanMs): for those loaded from now on.
  void setStreamLongerThan(double ms) { streamLongerThanMs_ = ms; }
  // Whether a clip plays from the music stream now.
  bool streaming() const { return musicChannel_.load() != 0; }
  bool resting() const { return rest_ && rest_->resting(); }

  StreamRef loadStream(const std::string& file) override;
  int play(const StreamRef& stream, PlayOptions options) override;
  void release(const StreamRef& stream) override;
  void pauseAll() override;
  void resumeAll() override;
  // Open on a driver that reaches a speaker: not while opening, failed, or on the silent
  // drivers ("dummy", "disk"), whether they were asked for or fallen back on.
  bool hasDevice() const override;

 private:
  enum class State { Opening, Open, Failed };
  struct MixerStream;

  MixerAudio(RunLoop& loop, Trace& trace, Resolve resolve, std::function<void()> wake);
  static void SDLCALL channelFinished(int mixChannel);
  static void SDLCALL musicFinished();
  void opened(bool ok, const std::string& why);
  void decode(MixerStream& stream);
  // Decodes the whole clip into the cache (or takes it from there); false when it cannot.
  bool decodeWhole(MixerStream& stream, const std::string& path);
  // Plays a long clip from the music stream, or decoded whole beside the one streaming.
  bool startStreamed(int channel, MixerStream& stream, int loops);
  void start(int channel, int loops);
  void voiceEnded(int channel, std::uint64_t generation);
  void halt(int channel) override;
  void applyMute() override;
  // The volume every channel plays at: none while muted.
  int channelVolume() const;
  void beforePlay() override;
  void afterLastPlay() override;
  void restDevice();
  bool wakeDevice();
  // Channels and their completion, on a device just opened.
  void setUpChannels();

  Resolve resolve_;
  std::function<void()> wake_;
  State state_ = State::Opening;
  struct OpenResult {
    bool ok;
    std::string why;
  };
  ThreadTaskRunner opener_{1};  // joined first thing when the mixer goes
  std::mutex openedMutex_;
  std::optional<OpenResult> openResult_;             // the opener's answer, until pumped
  std::atomic<bool> deviceOpen_{false};              // set by the opener
  std::vector<std::weak_ptr<MixerStream>> waiting_;  // loaded before the device opened
  std::array<int, kChannels + 1> loopsAsked_{};      // plays waiting for the device
  SoundCache<Mix_Chunk> cache_{kCacheBytes};
  std::string driver_;
  int rate_ = kRate;
  int bytesPerFrame_ = 4;
  // Read on the mixer's thread when a channel ends.
  std::array<std::atomic<std::uint64_t>, kChannels + 1> generations_{};
  bool paused_ = false;
  double restAfterMs_ = DeviceRest::kRestAfterMs;
  double streamLongerThanMs_ = kStreamLongerThanMs;
  // The channel whose clip plays from the music stream, 0 for none; read on the mixer's thread
  // when the music ends.
  std::atomic<int> musicChannel_{0};
  std::unique_ptr<DeviceRest> rest_;  // once open
};

}  // namespace kiln
