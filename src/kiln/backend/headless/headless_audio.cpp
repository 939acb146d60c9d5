#include "kiln/backend/headless/headless_audio.h"

#include "kiln/audio/sound_file.h"
#include "kiln/core/log.h"

namespace kiln {

TimedAudio::TimedAudio(RunLoop& loop, Trace& trace,
                       std::function<std::string(const std::string&)> resolve)
    : loop_(loop), trace_(trace), resolve_(std::move(resolve)) {}

int TimedAudio::findFreeChannel() {
  for (int c = 1; c <= kChannels; ++c)
    if (!channels_[c].busy) return c;
  return 0;
}

StreamRef TimedAudio::loadStream(const std::string& file) {
  auto stream = std::make_shared<Stream>();
  stream->file = file;
  std::string error;
  if (auto info = probeSound(resolve_ ? resolve_(file) : file, &error)) {
    stream->duration = info->durationMs;
    stream->playable = true;
  } else {
    log(LogLevel::Warn, "cannot load sound " + file + ": " + error);
  }
  return stream;
}

void TimedAudio::schedule(int channel, double ms) {
  Channel& ch = channels_[channel];
  ch.endsAt = loop_.now() + ms;
  ch.timer = loop_.timers().after(ms, [this, channel] { finish(channel, true); });
}

int TimedAudio::play(const StreamRef& stream, PlayOptions options) {
  int channel = options.channel;
  if (channel < 1 || channel > kChannels) channel = findFreeChannel();
  if (channel == 0) {
    log(LogLevel::Warn, "no free sound channel for " + (stream ? stream->file : "?"));
    if (options.onComplete) loop_.timers().defer([cb = options.onComplete] { cb({0, false}); });
    return 0;
  }
  if (channels_[channel].busy) stop(channel);
  Channel& ch = channels_[channel];
  ch = Channel{};
  ch.busy = true;
  ch.stream = stream;
  ch.onComplete = std::move(options.onComplete);
  trace_.write("sound.play", Table{{"file", stream ? stream->file : ""}, {"channel", channel}});
  bool playable = stream && stream->playable;
  ch.forever = playable && options.loops < 0;
  if (ch.forever) return channel;
  double ms = playable ? stream->duration * (1 + std::max(0, options.loops)) : 0;
  if (paused_) {
    ch.remaining = ms;
  } else {
    schedule(channel, ms);
  }
  return channel;
}

void TimedAudio::finish(int channel, bool completed) {
  Channel& ch = channels_[channel];
  if (!ch.busy) return;
  loop_.timers().cancel(ch.timer);
  SoundCallback cb = std::move(ch.onComplete);
  std::string file = ch.stream ? ch.stream->file : "";
  ch = Channel{};
  trace_.write(completed ? "sound.end" : "sound.stop", Table{{"file", file}, {"channel", channel}});
  if (!cb) return;
  if (completed) {
    cb({channel, true});
  } else {
    // A stopped sound reports on a later turn, as a device's mixer thread would.
    loop_.timers().defer([cb, channel] { cb({channel, false}); });
  }
}

void TimedAudio::stop(int channel) {
  if (channel == 0) {
    for (int c = 1; c <= kChannels; ++c) finish(c, false);
    return;
  }
  if (channel >= 1 && channel <= kChannels) finish(channel, false);
}

bool TimedAudio::isPlaying(int channel) const {
  return channel >= 1 && channel <= kChannels && channels_[channel].busy;
}

void TimedAudio::release(const StreamRef& stream) {
  for (int c = 1; c <= kChannels; ++c)
    if (channels_[c].busy && channels_[c].stream == stream) finish(c, false);
}

void TimedAudio::pauseAll() {
  if (paused_) return;
  paused_ = true;
  for (int c = 1; c <= kChannels; ++c) {
    Channel& ch = channels_[c];
    if (!ch.busy || ch.forever || !loop_.timers().isPending(ch.timer)) continue;
    loop_.timers().cancel(ch.timer);
    ch.remaining = std::max(0.0, ch.endsAt - loop_.now());
  }
}

void TimedAudio::resumeAll() {
  if (!paused_) return;
  paused_ = false;
  for (int c = 1; c <= kChannels; ++c) {
    Channel& ch = channels_[c];
    if (ch.busy && !ch.forever && !loop_.timers().isPending(ch.timer)) schedule(c, ch.remaining);
  }
}

}  // namespace kiln
