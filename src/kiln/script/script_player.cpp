#include "kiln/script/script_player.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "kiln/engine.h"

namespace kiln {

ScriptPlayer::ScriptPlayer(Engine& engine, ScriptHooks hooks)
    : engine_(engine), hooks_(std::move(hooks)) {}

ScriptPlayer::~ScriptPlayer() {
  if (timer_) engine_.timers().cancel(timer_);
}

void ScriptPlayer::play(Source next, Done done) {
  if (timer_) engine_.timers().cancel(timer_);
  next_ = std::move(next);
  done_ = std::move(done);
  dragging_ = false;
  after(0);
}

void ScriptPlayer::after(double ms) {
  timer_ = engine_.timers().after(ms, [this] {
    timer_ = 0;
    std::optional<double> next;
    // A command that throws ends the play, not just this step: the script would stop for
    // ever otherwise, with nobody told.
    try {
      next = dragging_ ? stepDrag() : step();
    } catch (const std::exception& e) {
      finish({2, std::string("the script stopped on an error: ") + e.what()});
    }
    if (next) after(*next);
  });
}

std::nullopt_t ScriptPlayer::finish(const ScriptResult& result) {
  Done done = std::move(done_);
  done_ = nullptr;
  next_ = nullptr;
  if (done) done(result);
  return std::nullopt;
}

std::optional<double> ScriptPlayer::step() {
  ScriptCommand c;
  if (engine_.loop().quitting() || !next_(&c)) return finish({});
  if (c.verb == "wait") return scriptNumber(c.args[0]);
  if (c.verb == "drag") {
    drag_ = {scriptNumber(c.args[0]), scriptNumber(c.args[1]), scriptNumber(c.args[2]),
             scriptNumber(c.args[3]), dragSteps(scriptNumber(c.args[4]))};
    dragStepMs_ = scriptNumber(c.args[4]) / drag_.steps;
    dragging_ = true;
    engine_.touch("began", drag_.x1, drag_.y1);
    return dragStepMs_;
  }
  ScriptResult result = runCommand(engine_, c, hooks_);
  if (result.status != 0 || engine_.loop().quitting()) return finish(result);
  return 0;
}

// One move of the drag under way, where the plan puts it, however late the turn came: the
// path is the same at any frame rate.
std::optional<double> ScriptPlayer::stepDrag() {
  double f = static_cast<double>(++drag_.step) / drag_.steps;
  engine_.touch("moved", drag_.x1 + (drag_.x2 - drag_.x1) * f,
                drag_.y1 + (drag_.y2 - drag_.y1) * f);
  if (drag_.step < drag_.steps) return dragStepMs_;
  engine_.touch("ended", drag_.x2, drag_.y2);
  dragging_ = false;
  return 0;
}

}  // namespace kiln
