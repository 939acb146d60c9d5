#include "vexmap/lib/cSoundPlayer.h"

#include <utility>

#include "kiln/engine.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/requires/run_state.h"

namespace vexmap {

cSoundPlayer::State& cSoundPlayer::state() {
  return runState<State>();
}

cSoundPlayer::cSoundPlayer(std::vector<std::string> files, std::optional<cListener> listener,
                           bool looped)
    : files_(std::move(files)), listener_(std::move(listener)), looped_(looped) {}

std::shared_ptr<cSoundPlayer> cSoundPlayer::play(std::vector<std::string> files,
                                                 std::optional<cListener> listener, bool looped) {
  auto player = std::make_shared<cSoundPlayer>(std::move(files), std::move(listener), looped);
  player->playInSeq(1);
  return player;
}

void cSoundPlayer::playInSeq(int i) {
  if (files_.empty()) cDebug::throw_("no Files to play");
  if (stopped_) return;
  auto& audio = kiln::Engine::current().audio();
  int channel = audio.findFreeChannel();
  handle_ = audio.loadStream(files_.at(static_cast<std::size_t>(i - 1)));
  nowPlaying_ = i;
  // The callback holds the player: it lives until its last file has ended.
  auto self = shared_from_this();
  channel_ = audio.play(
      handle_, {.channel = channel, .loops = 0, .onComplete = [self](const kiln::SoundEnd& end) {
                  self->onComplete(end);
                }});
  // With no channel free nothing is heard: there is no start to tell.
  if (channel_ == 0) return;
  heard_ = handle_->file;
  if (state().clipNotice.started) state().clipNotice.started(heard_);
}

void cSoundPlayer::noticeEnd() {
  if (heard_.empty()) return;
  std::string file = std::exchange(heard_, {});
  if (state().clipNotice.ended) state().clipNotice.ended(file);
}

void cSoundPlayer::onComplete(const kiln::SoundEnd& end) {
  noticeEnd();
  if (handle_) kiln::Engine::current().audio().release(handle_);
  handle_.reset();
  channel_ = 0;
  if (stopped_) return;
  if (nowPlaying_ < static_cast<int>(files_.size())) {
    playInSeq(nowPlaying_ + 1);
  } else if (looped_) {
    playInSeq(1);
  } else {
    tellListener(end);
    files_.clear();
  }
}

void cSoundPlayer::tellListener(const kiln::SoundEnd& end) {
  if (!listener_) return;
  cListener listener = std::move(*listener_);
  listener_.reset();  // told once, then forgotten
  if (listener.isFunction()) {
    listener.function()(kiln::Table{{"name", "completion"},
                                    {"channel", end.channel},
                                    {"completed", end.completed},
                                    {"phase", "stopped"}});
    return;
  }
  auto object = listener.object();
  if (!object) return;  // the listener has gone
  auto method = object->findMethod("onComplete");
  if (!method) cDebug::throw_("cSoundPlayer: listener has no onComplete:", object->className());
  method(kiln::Value());
}

void cSoundPlayer::stop() {
  if (stopped_ || channel_ == 0) return;
  int channel = channel_;
  // The channel is free again at once and may go to another player before this one hears of
  // the stop: forget it now, so a second stop cannot silence what plays there next.
  channel_ = 0;
  cDebug::print(DEBUG__INFO, "stopping sounds on channel ", channel);
  stopped_ = true;
  listener_.reset();  // never told now; forgetting it frees what it holds
  kiln::Engine::current().audio().stop(channel);
  // The sound is gone now; its completion comes on a later turn.
  noticeEnd();
}

}  // namespace vexmap
