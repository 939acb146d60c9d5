// The channel bookkeeping every audio backend shares: which channel plays which stream, and how
// the end of a play is traced and reported. Backends add how a sound is made to sound.
#pragma once

#include <array>
#include <cstdint>

#include "kiln/audio/audio.h"
#include "kiln/core/run_loop.h"
#include "kiln/core/trace.h"

namespace kiln {

class ChannelAudio : public Audio {
 public:
  int findFreeChannel() override;
  void stop(int channel) override;
  bool isPlaying(int channel) const override;
  void release(const StreamRef& stream) override;
  // Traces a change (`sound.mute`) and has the device silence or restore its channels.
  void setMuted(bool muted) override;
  bool muted() const override { return muted_; }

 protected:
  struct Channel {
    StreamRef stream;
    SoundCallback onComplete;
    TimerId timer = 0;             // a completion kept on the clock
    std::uint64_t generation = 0;  // which play of the channel this is
    double endsAt = 0;             // clock time of the end (timed plays)
    double remaining = 0;          // ms left, while paused (timed plays)
    bool forever = false;          // loops until stopped
    bool busy = false;
  };

  ChannelAudio(RunLoop& loop, Trace& trace) : loop_(loop), trace_(trace) {}

  // Takes the channel a new play goes to (the asked one, else a free one), stopping what it
  // played, records the play and traces `sound.play`. 0 when none is free: the completion
  // still comes, on a later turn.
  int claim(const StreamRef& stream, PlayOptions& options);
  // Ends the play on a channel: clears it, traces `sound.end` or `sound.stop`, and reports to
  // its completion (a stop on a later turn, as a device's mixer thread would).
  void finish(int channel, bool completed);
  // For a stop, after the bookkeeping: the device silences the channel.
  virtual void halt(int channel) { (void)channel; }
  // After muting changed: the device silences every channel, or gives them their volume back.
  virtual void applyMute() {}
  // Just before a play is traced: a device that rests is brought back for it.
  virtual void beforePlay() {}
  // Once the last channel playing has ended or stopped: the device may rest.
  virtual void afterLastPlay() {}
  bool anyBusy() const;

  Channel& channel(int c) { return channels_[static_cast<std::size_t>(c)]; }
  const Channel& channel(int c) const { return channels_[static_cast<std::size_t>(c)]; }

  RunLoop& loop_;
  Trace& trace_;

 private:
  std::array<Channel, kChannels + 1> channels_{};  // index 0 unused
  std::uint64_t nextGeneration_ = 1;
  bool muted_ = false;
};

}  // namespace kiln
