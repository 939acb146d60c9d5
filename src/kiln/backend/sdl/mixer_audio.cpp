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
    : ChannelAudio(loop, trace), resolve_(std::move(resolve)), wake_(std::move(wake)) {}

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
  for (int c = 1; c <= kChannels; ++c) channel(c).stream.reset();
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
  int loops = options.loops < 0 ? -1 : options.loops;
  int c = claim(stream, options);
  if (c == 0) return 0;
  Channel& ch = channel(c);
  generations_[static_cast<std::size_t>(c)].store(ch.generation);
  auto* mixerStream = dynamic_cast<MixerStream*>(stream.get());
  bool started = false;
  if (mixerStream && mixerStream->chunk && stream->playable) {
    started = Mix_PlayChannel(c - 1, mixerStream->chunk, loops) >= 0;
    if (!started) log(LogLevel::Warn, "cannot play sound " + stream->file + ": " + Mix_GetError());
    if (started && paused_) Mix_Pause(c - 1);
  }
  // A sound that cannot play still completes, on a later turn.
  if (!started) ch.timer = loop_.timers().defer([this, c] { finish(c, true); });
  return c;
}

void MixerAudio::voiceEnded(int c, std::uint64_t generation) {
  const Channel& ch = channel(c);
  // A completion of an earlier play on this channel (stopped, then played again) is stale.
  if (ch.busy && ch.generation == generation) finish(c, true);
}

void MixerAudio::halt(int c) {
  // Halting calls channelFinished, whose completion is stale by now: finish cleared the play.
  Mix_HaltChannel(c - 1);
}

void MixerAudio::release(const StreamRef& stream) {
  ChannelAudio::release(stream);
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
