// cSoundPlayer: plays a list of sound files one after another, each streamed on a free channel,
// and tells its listener once when the last has ended on its own. A looped list starts again
// after its last file; a stopped or looped player never tells its listener.
//
// A player keeps itself alive while it plays: nobody need hold one that is never stopped.
//
// Every player tells `clipNotice` as each of its files starts on a channel and as it ends
// (on its own, or stopped): the moments its words are heard, which captions follow.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kiln/audio/audio.h"
#include "vexmap/lib/cLibEvents.h"

namespace vexmap {

class cSoundPlayer : public std::enable_shared_from_this<cSoundPlayer> {
 public:
  static constexpr const char* className = "cSoundPlayer";

  // Told of the file that starts and of the file that ends; either may be unset.
  struct ClipNotice {
    std::function<void(const std::string& file)> started;
    std::function<void(const std::string& file)> ended;
  };
  // What this run's players tell.
  struct State {
    ClipNotice clipNotice;
  };
  static State& state();

  // Makes a player and starts the first file at once. The listener is a function of the
  // audio completion record, or an object whose `onComplete` operation is called with nothing.
  static std::shared_ptr<cSoundPlayer> play(std::vector<std::string> files,
                                            std::optional<cListener> listener = std::nullopt,
                                            bool looped = false);

  // Stops the file playing now; the rest of the list is not played and nobody is told.
  // A player with no channel (its list has ended, or it was stopped already) ignores it.
  void stop();

  const std::vector<std::string>& files() const { return files_; }
  int channel() const { return channel_; }  // 0 between files, after the end or a stop
  bool looped() const { return looped_; }
  bool stopped() const { return stopped_; }

  // Use play(); public for make_shared.
  cSoundPlayer(std::vector<std::string> files, std::optional<cListener> listener, bool looped);

 private:
  void playInSeq(int i);
  void onComplete(const kiln::SoundEnd& end);
  void tellListener(const kiln::SoundEnd& end);
  // The end of the file started last, told once.
  void noticeEnd();

  std::vector<std::string> files_;
  int nowPlaying_ = 0;
  kiln::StreamRef handle_;
  int channel_ = 0;
  std::optional<cListener> listener_;
  bool looped_;
  bool stopped_ = false;
  std::string heard_;  // the file whose start was told and whose end was not yet
};

}  // namespace vexmap
