/*
 * Plays sounds as timers on the run loop: play claims a channel and sets a timer for the sound's
 * length, and the timer finishes the channel. loadStream probes a file for its duration and puts
 * it on the stream. Pausing trades each pending timer for the time it had left, which resuming
 * turns back into a timer.
 */
#include "kiln/backend/headless/headless_audio.h"

#include <algorithm>

#include "kiln/audio/sound_file.h"
#include "kiln/core/log.h"

namespace kiln {

TimedAudio::TimedAudio(RunLoop& loop, Trace& trace,
                       std::function<std::string(const std::string&)> resolve)
    : ChannelAudio(loop, trace), resolve_(std::move(resolve)) {}

StreamRef TimedAudio::loadStream(const std::string& file) {
  auto stream = std::make_shared<Stream>();
  stream->file = file;
  std::shared_ptr<SoundInfo> info = known_.find(file);
  if (!info) {
    std::string error;
    auto probed = probeSound(resolve_ ? resolve_(file) : file, &error);
    if (!probed) {
      // Failures are not remembered, so the file is probed again at its next load.
      log(LogLevel::Warn, "cannot load sound " + file + ": " + error);
      return stream;
    }
    info = std::make_shared<SoundInfo>(*probed);
    known_.put(file, info, 1);
  }
  stream->duration = info->durationMs;
  stream->playable = true;
  return stream;
}

void TimedAudio::schedule(int c, double ms) {
  Channel& ch = channel(c);
  ch.endsAt = loop_.now() + ms;
  ch.timer = loop_.timers().after(ms, [this, c] { finish(c, true); });
}

int TimedAudio::play(const StreamRef& stream, PlayOptions options) {
  int c = claim(stream, options);
  if (c == 0) return 0;
  Channel& ch = channel(c);
  bool playable = stream && stream->playable;
  // Negative loops set no timer. Otherwise loops counts repeats: 2 loops of a 500 ms sound last
  // 1500 ms.
  ch.forever = playable && options.loops < 0;
  if (ch.forever) return c;
  // A sound that cannot play completes at once, on a later turn.
  double ms = playable ? stream->duration * (1 + std::max(0, options.loops)) : 0;
  if (paused_) {
    ch.remaining = ms;
  } else {
    schedule(c, ms);
  }
  return c;
}

void TimedAudio::pauseAll() {
  if (paused_) return;
  paused_ = true;
  for (int c = 1; c <= kChannels; ++c) {
    Channel& ch = channel(c);
    if (!ch.busy || ch.forever || !loop_.timers().isPending(ch.timer)) continue;
    loop_.timers().cancel(ch.timer);
    // Ending at 1500 and paused at 1200 leaves 300 ms; a timer overdue but still pending leaves 0.
    ch.remaining = std::max(0.0, ch.endsAt - loop_.now());
  }
}

void TimedAudio::resumeAll() {
  if (!paused_) return;
  paused_ = false;
  for (int c = 1; c <= kChannels; ++c) {
    Channel& ch = channel(c);
    if (ch.busy && !ch.forever && !loop_.timers().isPending(ch.timer)) schedule(c, ch.remaining);
  }
}

}  // namespace kiln
