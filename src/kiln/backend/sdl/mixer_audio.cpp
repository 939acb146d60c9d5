#include "kiln/backend/sdl/mixer_audio.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "kiln/audio/sound_file.h"
#include "kiln/core/log.h"

namespace kiln {
namespace {

// SDL_mixer's completion callback carries no pointer: the one open mixer is kept here.
std::mutex activeMutex;
MixerAudio* active = nullptr;

// ALSA prints its own complaints to standard error when there is no sound card; the mixer
// reports the failure in one log line instead. SDL loads ALSA itself: the handler set here on
// the same library applies to it.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void quietAlsa() {
  static bool done = false;
  if (done) return;
  done = true;
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set) set(ignoreAlsaError);
}

// The log may be a file no one reads: a run that wanted sound and has none says so where the
// person who started it sees it, once.
std::atomic<bool> toldRunningSilently{false};

void tellRunningSilently(const std::string& why) {
  if (toldRunningSilently.exchange(true)) return;
  std::fprintf(stderr, "%s: no sound (%s): running without sound\n", program_invocation_short_name,
               why.c_str());
}

bool openDevice(std::string* error) {
  quietAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 &&
      Mix_OpenAudio(MixerAudio::kRate, MIX_DEFAULT_FORMAT, 2, MixerAudio::kBufferFrames) == 0)
    return true;
  *error = SDL_GetError();
  return false;
}

}  // namespace

struct MixerAudio::MixerStream : Stream {
  std::shared_ptr<Mix_Chunk> chunk;  // null until decoded, and once released
};

MixerAudio::MixerAudio(RunLoop& loop, Trace& trace, Resolve resolve, std::function<void()> wake)
    : ChannelAudio(loop, trace), resolve_(std::move(resolve)), wake_(std::move(wake)) {}

bool MixerAudio::openSoundDevice(std::string* error) {
  std::string why;
  if (openDevice(&why)) return true;
  // No sound card: the dummy driver still plays in real time, so every sound ends on time.
  // SDL prefers SDL_AUDIODRIVER to a hint of normal priority: only an override opens the dummy
  // driver where the variable names one that cannot open. It goes once tried, so that the
  // variable counts again for a later opening.
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  std::string dummyWhy;
  bool opened = openDevice(&dummyWhy);
  SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  if (!opened) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  // Opened on the dummy driver, the reason is kept for the log line the loop writes.
  *error = opened ? why : why + "; the silent driver: " + dummyWhy;
  return opened;
}

std::unique_ptr<MixerAudio> MixerAudio::open(RunLoop& loop, Trace& trace, Resolve resolve,
                                             std::function<void()> wake, std::string* error,
                                             Opener opener) {
  std::unique_ptr<MixerAudio> audio;
  {
    std::lock_guard lock(activeMutex);
    if (active) {
      *error = "a sound mixer is already open";
      return nullptr;
    }
    audio.reset(new MixerAudio(loop, trace, std::move(resolve), std::move(wake)));
    active = audio.get();
  }
  // The thread touches nothing of the loop's: the loop may be gone before the mixer is.
  MixerAudio* self = audio.get();
  self->opener_.run([self, opener = std::move(opener)] {
    std::string why;
    bool ok = opener(&why);
    {
      std::lock_guard lock(self->openedMutex_);
      self->openResult_ = OpenResult{ok, why};
    }
    self->deviceOpen_ = ok;
    if (self->wake_) self->wake_();
  });
  return audio;
}

MixerAudio::~MixerAudio() {
  // An opening not started yet never starts: nothing is open then.
  opener_.shutdown();
  // The run loop may be gone already: no completion may be posted from here on.
  {
    std::lock_guard lock(activeMutex);
    active = nullptr;
  }
  // Opened on the other thread but not yet heard of on the loop: it is open all the same.
  if (!deviceOpen_) return;
  // A resting device is closed already: the mixer's channels are gone with it, and halting
  // them would reach into freed memory.
  const bool open = !resting();
  if (open) {
    Mix_ChannelFinished(nullptr);
    Mix_HaltChannel(-1);
  }
  for (int c = 1; c <= kChannels; ++c) channel(c).stream.reset();
  cache_.clear();
  if (open) Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerAudio::pump() {
  if (state_ != State::Opening) return;
  std::optional<OpenResult> result;
  {
    std::lock_guard lock(openedMutex_);
    result.swap(openResult_);
  }
  if (result) opened(result->ok, result->why);
}

void MixerAudio::opened(bool ok, const std::string& why) {
  if (!ok) {
    state_ = State::Failed;
    log(LogLevel::Warn,
        "no sound (" + why + "): sounds are silent and last as long as their files");
    tellRunningSilently(why);
  } else {
    state_ = State::Open;
    if (const char* d = SDL_GetCurrentAudioDriver()) driver_ = d;
    log(LogLevel::Info, "audio driver " + (driver_.empty() ? std::string("?") : driver_));
    if (!why.empty()) {
      log(LogLevel::Warn, "no sound device (" + why + "): sounds play silently");
      tellRunningSilently(why);
    }
    int freq = 0, channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&freq, &format, &channels) && freq > 0) {
      rate_ = freq;
      bytesPerFrame_ = channels * static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8);
    }
    setUpChannels();
    rest_ = std::make_unique<DeviceRest>(
        loop_, [this] { restDevice(); }, [this] { return wakeDevice(); }, restAfterMs_);
    // Decoded now, for the device's format.
    for (auto& waiting : waiting_)
      if (auto stream = waiting.lock()) decode(*stream);
  }
  waiting_.clear();
  // What was asked for while the device opened starts now.
  for (int c = 1; c <= kChannels; ++c)
    if (channel(c).busy) start(c, loopsAsked_[static_cast<std::size_t>(c)]);
  if (state_ == State::Open && !anyBusy()) afterLastPlay();
}

void MixerAudio::setUpChannels() {
  Mix_AllocateChannels(kChannels);
  Mix_ChannelFinished(&MixerAudio::channelFinished);
  Mix_Volume(-1, channelVolume());
}

int MixerAudio::channelVolume() const {
  return muted() ? 0 : MIX_MAX_VOLUME;
}

void MixerAudio::applyMute() {
  // Heard at once: the channels playing are silenced (or restored) where they are.
  if (state_ == State::Open && !resting()) Mix_Volume(-1, channelVolume());
}

bool MixerAudio::hasDevice() const {
  return state_ == State::Open && driver_ != "dummy" && driver_ != "disk";
}

void MixerAudio::beforePlay() {
  if (state_ != State::Open || !rest_ || rest_->needed()) return;
  state_ = State::Failed;
  log(LogLevel::Warn, "the sound device did not open again: sounds are silent from now on");
}

void MixerAudio::afterLastPlay() {
  if (state_ == State::Open && rest_) rest_->idle();
}

void MixerAudio::restDevice() {
  // The decoded sounds stay: the device opens again in the same format.
  Mix_CloseAudio();
}

bool MixerAudio::wakeDevice() {
  // The audio subsystem stays up on the driver it found: this opens no other.
  if (Mix_OpenAudio(kRate, MIX_DEFAULT_FORMAT, 2, kBufferFrames) != 0) return false;
  int freq = 0, channels = 0;
  Uint16 format = 0;
  bool same = Mix_QuerySpec(&freq, &format, &channels) && freq == rate_ &&
              channels * static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8) == bytesPerFrame_;
  if (!same) {
    // The decoded sounds are in the old format: they would play at the wrong speed.
    Mix_CloseAudio();
    return false;
  }
  setUpChannels();
  if (paused_) Mix_Pause(-1);
  return true;
}

void SDLCALL MixerAudio::channelFinished(int mixChannel) {
  // On the mixer's thread (or the caller's, for a halt): post, and touch nothing else.
  std::lock_guard lock(activeMutex);
  if (!active || mixChannel < 0 || mixChannel >= kChannels) return;
  int channel = mixChannel + 1;
  std::uint64_t generation = active->generations_[static_cast<std::size_t>(channel)].load();
  MixerAudio* self = active;
  self->loop_.post([self, channel, generation] { self->voiceEnded(channel, generation); });
  if (self->wake_) self->wake_();
}

void MixerAudio::decode(MixerStream& stream) {
  std::shared_ptr<Mix_Chunk> chunk = cache_.find(stream.file);
  if (!chunk) {
    // Decoding is for the open device's format: a resting device wakes for it, and rests
    // again later unless a play follows.
    if (resting()) {
      if (!rest_->needed()) {
        log(LogLevel::Warn, "cannot load sound " + stream.file + ": the sound device did not open");
        stream.playable = false;
        return;
      }
      if (!anyBusy()) rest_->idle();
    }
    std::string path = resolve_ ? resolve_(stream.file) : stream.file;
    Mix_Chunk* decoded = Mix_LoadWAV(path.c_str());
    if (!decoded) {
      log(LogLevel::Warn, "cannot load sound " + stream.file + ": " + Mix_GetError());
      stream.playable = false;
      return;
    }
    chunk.reset(decoded, Mix_FreeChunk);
    cache_.put(stream.file, chunk, decoded->alen);
  }
  stream.chunk = chunk;
  stream.playable = true;
  stream.duration = 1000.0 * chunk->alen / (static_cast<double>(rate_) * bytesPerFrame_);
}

StreamRef MixerAudio::loadStream(const std::string& file) {
  auto stream = std::make_shared<MixerStream>();
  stream->file = file;
  if (state_ == State::Open) {
    decode(*stream);
    return stream;
  }
  // Until the device is open the file is only measured: it is decoded once the device's format
  // is known.
  std::string error;
  if (auto info = probeSound(resolve_ ? resolve_(file) : file, &error)) {
    stream->duration = info->durationMs;
    stream->playable = true;
    if (state_ == State::Opening) waiting_.push_back(stream);
  } else {
    log(LogLevel::Warn, "cannot load sound " + file + ": " + error);
  }
  return stream;
}

int MixerAudio::play(const StreamRef& stream, PlayOptions options) {
  int loops = options.loops < 0 ? -1 : options.loops;
  int c = claim(stream, options);
  if (c == 0) return 0;
  generations_[static_cast<std::size_t>(c)].store(channel(c).generation);
  loopsAsked_[static_cast<std::size_t>(c)] = loops;
  if (state_ != State::Opening) start(c, loops);
  return c;
}

void MixerAudio::start(int c, int loops) {
  Channel& ch = channel(c);
  const StreamRef& stream = ch.stream;
  auto* mixerStream = dynamic_cast<MixerStream*>(stream.get());
  bool playable = mixerStream && stream->playable;
  if (playable && state_ == State::Failed) {
    // Silent: the sound lasts as long as its file.
    if (loops >= 0)
      ch.timer =
          loop_.timers().after(stream->duration * (1 + loops), [this, c] { finish(c, true); });
    return;
  }
  bool started = false;
  if (playable && mixerStream->chunk) {
    // A device that rested opened again at full volume: each play takes the mute with it.
    Mix_Volume(c - 1, channelVolume());
    started = Mix_PlayChannel(c - 1, mixerStream->chunk.get(), loops) >= 0;
    if (!started) log(LogLevel::Warn, "cannot play sound " + stream->file + ": " + Mix_GetError());
    if (started && paused_) Mix_Pause(c - 1);
  }
  // A sound that cannot play still completes, on a later turn.
  if (!started) ch.timer = loop_.timers().defer([this, c] { finish(c, true); });
}

void MixerAudio::voiceEnded(int c, std::uint64_t generation) {
  const Channel& ch = channel(c);
  // A completion of an earlier play on this channel (stopped, then played again) is stale.
  if (ch.busy && ch.generation == generation) finish(c, true);
}

void MixerAudio::halt(int c) {
  // Halting calls channelFinished, whose completion is stale by now: finish cleared the play.
  if (state_ == State::Open) Mix_HaltChannel(c - 1);
}

void MixerAudio::release(const StreamRef& stream) {
  ChannelAudio::release(stream);
  // The decoded sound stays in the cache for the next play of the file.
  if (auto* s = dynamic_cast<MixerStream*>(stream.get())) {
    s->chunk.reset();
    s->playable = false;
  }
}

void MixerAudio::pauseAll() {
  if (paused_) return;
  paused_ = true;
  if (state_ == State::Open && !resting()) Mix_Pause(-1);
}

void MixerAudio::resumeAll() {
  if (!paused_) return;
  paused_ = false;
  if (state_ == State::Open && !resting()) Mix_Resume(-1);
}

void MixerAudio::forgetToldRunningSilently() {
  toldRunningSilently = false;
}

}  // namespace kiln
