#include "kiln/backend/sdl/mixer_audio.h"

#include <dlfcn.h>

#include <mutex>

#include "kiln/core/log.h"

namespace kiln {
namespace {

// SDL_mixer's completion callback carries no pointer: the one open mixer is kept here.
std::mutex activeMutex;
MixerAudio* active = nullptr;

struct MixerStream : Stream {
  Mix_Chunk* chunk = nullptr;
  ~MixerStream() override {
    if (chunk) Mix_FreeChunk(chunk);
  }
};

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

bool openDevice(std::string* error) {
  quietAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 &&
      Mix_OpenAudio(MixerAudio::kRate, MIX_DEFAULT_FORMAT, 2, MixerAudio::kBufferFrames) == 0)
    return true;
  *error = SDL_GetError();
  return false;
}

}  // namespace

MixerAudio::MixerAudio(RunLoop& loop, Trace& trace, Resolve resolve, std::function<void()> wake)
    : loop_(loop), trace_(trace), resolve_(std::move(resolve)), wake_(std::move(wake)) {}

std::unique_ptr<MixerAudio> MixerAudio::open(RunLoop& loop, Trace& trace, Resolve resolve,
                                             std::function<void()> wake, std::string* error) {
  {
    std::lock_guard lock(activeMutex);
    if (active) {
      *error = "a sound mixer is already open";
      return nullptr;
    }
  }
  std::string why;
  if (!openDevice(&why)) {
    // No sound card: the dummy driver still plays in real time, so every sound ends on time.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    std::string dummyWhy;
    bool opened = openDevice(&dummyWhy);
    SDL_SetHint(SDL_HINT_AUDIODRIVER, nullptr);
    if (!opened) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      *error = why + "; the silent driver: " + dummyWhy;
      return nullptr;
    }
    log(LogLevel::Warn, "no sound device (" + why + "): sounds play silently");
  }
  std::unique_ptr<MixerAudio> audio(
      new MixerAudio(loop, trace, std::move(resolve), std::move(wake)));
  if (const char* d = SDL_GetCurrentAudioDriver()) audio->driver_ = d;
  int freq = 0, channels = 0;
  Uint16 format = 0;
  if (Mix_QuerySpec(&freq, &format, &channels) && freq > 0) {
    audio->rate_ = freq;
    audio->bytesPerFrame_ = channels * static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8);
  }
  Mix_AllocateChannels(kChannels);
  {
    std::lock_guard lock(activeMutex);
    active = audio.get();
  }
  Mix_ChannelFinished(&MixerAudio::channelFinished);
  return audio;
}

MixerAudio::~MixerAudio() {
  // The run loop may be gone already: no completion may be posted from here on.
  {
    std::lock_guard lock(activeMutex);
    active = nullptr;
  }
  Mix_ChannelFinished(nullptr);
  Mix_HaltChannel(-1);
  for (auto& ch : channels_) ch.stream.reset();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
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

int MixerAudio::findFreeChannel() {
  for (int c = 1; c <= kChannels; ++c)
    if (!channels_[static_cast<std::size_t>(c)].busy) return c;
  return 0;
}

StreamRef MixerAudio::loadStream(const std::string& file) {
  auto stream = std::make_shared<MixerStream>();
  stream->file = file;
  std::string path = resolve_ ? resolve_(file) : file;
  stream->chunk = Mix_LoadWAV(path.c_str());
  if (!stream->chunk) {
    log(LogLevel::Warn, "cannot load sound " + file + ": " + Mix_GetError());
    return stream;
  }
  stream->playable = true;
  stream->duration = 1000.0 * stream->chunk->alen / (static_cast<double>(rate_) * bytesPerFrame_);
  return stream;
}

int MixerAudio::play(const StreamRef& stream, PlayOptions options) {
  int channel = options.channel;
  if (channel < 1 || channel > kChannels) channel = findFreeChannel();
  if (channel == 0) {
    log(LogLevel::Warn, "no free sound channel for " + (stream ? stream->file : "?"));
    if (options.onComplete) loop_.timers().defer([cb = options.onComplete] { cb({0, false}); });
    return 0;
  }
  auto index = static_cast<std::size_t>(channel);
  if (channels_[index].busy) stop(channel);
  Channel& ch = channels_[index];
  ch = Channel{};
  ch.busy = true;
  ch.stream = stream;
  ch.onComplete = std::move(options.onComplete);
  ch.generation = nextGeneration_++;
  generations_[index].store(ch.generation);
  trace_.write("sound.play", Table{{"file", stream ? stream->file : ""}, {"channel", channel}});

  auto* mixerStream = dynamic_cast<MixerStream*>(stream.get());
  bool started = false;
  if (mixerStream && mixerStream->chunk && stream->playable) {
    int loops = options.loops < 0 ? -1 : options.loops;
    started = Mix_PlayChannel(channel - 1, mixerStream->chunk, loops) >= 0;
    if (!started) log(LogLevel::Warn, "cannot play sound " + stream->file + ": " + Mix_GetError());
    if (started && paused_) Mix_Pause(channel - 1);
  }
  // A sound that cannot play still completes, on a later turn.
  if (!started) ch.timer = loop_.timers().defer([this, channel] { finish(channel, true); });
  return channel;
}

void MixerAudio::voiceEnded(int channel, std::uint64_t generation) {
  const Channel& ch = channels_[static_cast<std::size_t>(channel)];
  // A completion of an earlier play on this channel (stopped, then played again) is stale.
  if (ch.busy && ch.generation == generation) finish(channel, true);
}

void MixerAudio::finish(int channel, bool completed) {
  Channel& ch = channels_[static_cast<std::size_t>(channel)];
  if (!ch.busy) return;
  loop_.timers().cancel(ch.timer);
  SoundCallback cb = std::move(ch.onComplete);
  StreamRef stream = std::move(ch.stream);
  ch = Channel{};
  // After the bookkeeping: halting calls channelFinished, whose completion is now stale.
  if (!completed) Mix_HaltChannel(channel - 1);
  std::string file = stream ? stream->file : "";
  trace_.write(completed ? "sound.end" : "sound.stop", Table{{"file", file}, {"channel", channel}});
  if (!cb) return;
  if (completed) {
    cb({channel, true});
  } else {
    loop_.timers().defer([cb, channel] { cb({channel, false}); });
  }
}

void MixerAudio::stop(int channel) {
  if (channel == 0) {
    for (int c = 1; c <= kChannels; ++c) finish(c, false);
    return;
  }
  if (channel >= 1 && channel <= kChannels) finish(channel, false);
}

bool MixerAudio::isPlaying(int channel) const {
  return channel >= 1 && channel <= kChannels && channels_[static_cast<std::size_t>(channel)].busy;
}

void MixerAudio::release(const StreamRef& stream) {
  for (int c = 1; c <= kChannels; ++c)
    if (channels_[static_cast<std::size_t>(c)].busy &&
        channels_[static_cast<std::size_t>(c)].stream == stream)
      finish(c, false);
  if (auto* s = dynamic_cast<MixerStream*>(stream.get()); s && s->chunk) {
    Mix_FreeChunk(s->chunk);
    s->chunk = nullptr;
    s->playable = false;
  }
}

void MixerAudio::pauseAll() {
  if (paused_) return;
  paused_ = true;
  Mix_Pause(-1);
}

void MixerAudio::resumeAll() {
  if (!paused_) return;
  paused_ = false;
  Mix_Resume(-1);
}

}  // namespace kiln
