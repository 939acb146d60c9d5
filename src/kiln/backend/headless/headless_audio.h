// Audio without a sound device: each play completes after the file's real duration on the
// engine's clock, and is traced as a real device's would be (muting included).
#pragma once

#include <functional>
#include <string>

#include "kiln/audio/channel_audio.h"
#include "kiln/audio/sound_cache.h"
#include "kiln/audio/sound_file.h"

namespace kiln {

class TimedAudio : public ChannelAudio {
 public:
  // `resolve` turns a path inside the resource folder into a file path.
  TimedAudio(RunLoop& loop, Trace& trace, std::function<std::string(const std::string&)> resolve);

  StreamRef loadStream(const std::string& file) override;
  int play(const StreamRef& stream, PlayOptions options) override;
  void pauseAll() override;
  void resumeAll() override;
  // Stands in for a sound device unless told there is none (a test of a machine without one).
  bool hasDevice() const override { return hasDevice_; }
  void setHasDevice(bool has) { hasDevice_ = has; }

 private:
  void schedule(int channel, double ms);

  std::function<std::string(const std::string&)> resolve_;
  // What each file was found to be: a sound played again is not scanned again.
  SoundCache<SoundInfo> known_{4096};
  bool paused_ = false;
  bool hasDevice_ = true;
};

}  // namespace kiln
