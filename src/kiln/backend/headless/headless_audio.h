// Audio without a sound device: each play completes after the file's real duration on the
// engine's clock, and is traced as a real device's would be.
#pragma once

#include <array>

#include "kiln/audio/audio.h"
#include "kiln/core/run_loop.h"
#include "kiln/core/trace.h"

namespace kiln {

class TimedAudio : public Audio {
 public:
  // `resolve` turns a path inside the resource folder into a file path.
  TimedAudio(RunLoop& loop, Trace& trace, std::function<std::string(const std::string&)> resolve);

  int findFreeChannel() override;
  StreamRef loadStream(const std::string& file) override;
  int play(const StreamRef& stream, PlayOptions options) override;
  void stop(int channel) override;
  bool isPlaying(int channel) const override;
  void release(const StreamRef& stream) override;
  void pauseAll() override;
  void resumeAll() override;

 private:
  struct Channel {
    StreamRef stream;
    SoundCallback onComplete;
    TimerId timer = 0;
    double endsAt = 0;     // clock time at which it completes (when not looping for ever)
    double remaining = 0;  // ms left, while paused
    bool forever = false;
    bool busy = false;
  };

  void finish(int channel, bool completed);
  void schedule(int channel, double ms);

  RunLoop& loop_;
  Trace& trace_;
  std::function<std::string(const std::string&)> resolve_;
  std::array<Channel, kChannels + 1> channels_{};  // index 0 unused
  bool paused_ = false;
};

}  // namespace kiln
