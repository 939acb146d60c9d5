/*
 * Keeps the record of which channel plays what: claim fills a channel's slot and finish empties
 * it, with stop and release both going through finish. The busy flag decides whether a slot
 * counts, so finishing an idle channel does nothing. Hooks called along the way let a device wake,
 * fall silent or rest.
 */
#include "kiln/audio/channel_audio.h"

#include "kiln/core/log.h"

namespace kiln {

int ChannelAudio::findFreeChannel() {
  for (int c = 1; c <= kChannels; ++c)
    if (!channel(c).busy) return c;
  return 0;
}

int ChannelAudio::claim(const StreamRef& stream, PlayOptions& options) {
  int c = options.channel;
  // A channel outside 1 to 32 counts as no choice: 0 and 40 both take the lowest free one.
  if (c < 1 || c > kChannels) c = findFreeChannel();
  if (c == 0) {
    log(LogLevel::Warn, "no free sound channel for " + (stream ? stream->file : "?"));
    // Deferred, so the caller has its 0 back before the completion runs.
    if (options.onComplete) loop_.timers().defer([cb = options.onComplete] { cb({0, false}); });
    return 0;
  }
  if (channel(c).busy) stop(c);
  Channel& ch = channel(c);
  ch = Channel{};
  ch.busy = true;
  ch.stream = stream;
  ch.onComplete = std::move(options.onComplete);
  ch.generation = nextGeneration_++;
  beforePlay();
  trace_.write("sound.play", Table{{"file", stream ? stream->file : ""}, {"channel", c}});
  return c;
}

void ChannelAudio::finish(int c, bool completed) {
  Channel& ch = channel(c);
  if (!ch.busy) return;
  loop_.timers().cancel(ch.timer);
  SoundCallback cb = std::move(ch.onComplete);
  StreamRef stream = std::move(ch.stream);
  // The slot is emptied before the callback runs, so a completion may start a new play on this
  // same channel without it being wiped here.
  ch = Channel{};
  if (!completed) halt(c);
  trace_.write(completed ? "sound.end" : "sound.stop",
               Table{{"file", stream ? stream->file : ""}, {"channel", c}});
  if (!anyBusy()) afterLastPlay();
  if (!cb) return;
  if (completed) {
    cb({c, true});
  } else {
    loop_.timers().defer([cb, c] { cb({c, false}); });
  }
}

void ChannelAudio::stop(int c) {
  if (c == 0) {
    for (int each = 1; each <= kChannels; ++each) finish(each, false);
    return;
  }
  if (c >= 1 && c <= kChannels) finish(c, false);
}

void ChannelAudio::setMuted(bool muted) {
  if (muted == muted_) return;
  muted_ = muted;
  trace_.write("sound.mute", Table{{"muted", muted}});
  applyMute();
}

bool ChannelAudio::anyBusy() const {
  for (int c = 1; c <= kChannels; ++c)
    if (channel(c).busy) return true;
  return false;
}

bool ChannelAudio::isPlaying(int c) const {
  return c >= 1 && c <= kChannels && channel(c).busy;
}

void ChannelAudio::release(const StreamRef& stream) {
  for (int c = 1; c <= kChannels; ++c)
    if (channel(c).busy && channel(c).stream == stream) finish(c, false);
}

}  // namespace kiln
