// Plays a script from the run loop's own turns, for a loop that nobody else may drive: a
// browser calls the loop once an animation frame and may not be blocked, so no command may run
// the loop itself as runScript does.
//
// Each command runs from a timer on the loop: the next command comes a turn later (what the
// command set off runs first, as on a device), a `wait MS` is a timer MS later and a `drag` one
// touch move a frame. The same play on the virtual clock takes the same times as runScript.
#pragma once

#include <functional>
#include <optional>

#include "kiln/core/scheduler.h"
#include "kiln/script/script.h"

namespace kiln {

class ScriptPlayer {
 public:
  // The next command into `command`; false at the end of the script.
  using Source = std::function<bool(ScriptCommand* command)>;
  // How the play ended: status 0 at the script's end or at `quit`.
  using Done = std::function<void(const ScriptResult& result)>;

  ScriptPlayer(Engine& engine, ScriptHooks hooks);
  // Cancels the play's pending step: a player gone plays nothing more.
  ~ScriptPlayer();
  ScriptPlayer(const ScriptPlayer&) = delete;
  ScriptPlayer& operator=(const ScriptPlayer&) = delete;

  // Starts the play on a later turn; `done` is called once, when it ends. A play started
  // while one is under way replaces it, and the first one's `done` is never called.
  void play(Source next, Done done);
  bool playing() const { return static_cast<bool>(done_); }

 private:
  struct Drag {
    double x1, y1, x2, y2;
    int steps;
    int step = 0;
  };

  // Each step runs the next command (or the next move of a drag) and answers when the one
  // after it comes, in ms; nothing once the play ended.
  std::optional<double> step();
  std::optional<double> stepDrag();
  void after(double ms);
  std::nullopt_t finish(const ScriptResult& result);

  Engine& engine_;
  ScriptHooks hooks_;
  Source next_;
  Done done_;
  TimerId timer_ = 0;
  double dragStepMs_ = 0;
  Drag drag_{};
  bool dragging_ = false;
};

}  // namespace kiln
