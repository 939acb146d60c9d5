// Audio: channels, streams loaded from files, play with a completion, stop, release.
//
// Every completion is delivered on the run loop, once per play: `completed` is true when the
// sound ran to its end and false when it was stopped. A file that cannot be read or decoded
// still completes (at once), so no sequence waits for ever. Backends write `sound.play`,
// `sound.end` and `sound.stop` to the trace, and `sound.mute` (with `muted`) when muting
// changes.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace kiln {

struct SoundEnd {
  int channel = 0;
  bool completed = false;  // false when stopped
};
using SoundCallback = std::function<void(const SoundEnd&)>;

// A loaded sound. `duration` is in ms (0 when unknown); `playable` is false for a file that
// could not be read or decoded.
struct Stream {
  std::string file;  // path inside the resource folder, as the app named it
  double duration = 0;
  bool playable = false;
  virtual ~Stream() = default;
};
using StreamRef = std::shared_ptr<Stream>;

struct PlayOptions {
  int channel = 0;  // 0: any free channel
  int loops = 0;    // extra times to play; -1 for ever
  SoundCallback onComplete;
};

class Audio {
 public:
  static constexpr int kChannels = 32;

  virtual ~Audio() = default;
  // A channel (1..kChannels) that is not playing, or 0 when all are busy.
  virtual int findFreeChannel() = 0;
  // Loads a file for playing; never null (an unreadable file gives a stream that is not
  // playable, after one log line).
  virtual StreamRef loadStream(const std::string& file) = 0;
  // Plays on a channel; answers the channel used, or 0 when none was free (the completion
  // still comes).
  virtual int play(const StreamRef& stream, PlayOptions options) = 0;
  // Stops a channel (0: every channel); its completion comes with completed false.
  virtual void stop(int channel) = 0;
  virtual bool isPlaying(int channel) const = 0;
  // Frees a stream's memory; a channel playing it stops first.
  virtual void release(const StreamRef& stream) = 0;
  // Minimised window or app in the background: every channel pauses, then resumes.
  virtual void pauseAll() = 0;
  virtual void resumeAll() = 0;
  // Muted, every channel is silent at once, and so is every play started later, until unmuted.
  // Nothing else changes: sounds start, last and complete as they would be heard.
  virtual void setMuted(bool muted) = 0;
  virtual bool muted() const = 0;
  // Whether sounds reach a real sound device: false on a silent driver or with none at all.
  virtual bool hasDevice() const = 0;
};

}  // namespace kiln
