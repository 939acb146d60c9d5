// The app's mutable module state for one run, in one object. Each module keeps a struct of its
// own (usually in its .cpp) and reaches it through `runState<T>()`, which makes it on first use.
// Destroying the object destroys every slot, the last made first, so a new run (or a test) that
// makes a new one starts every module as at process start: there is nothing to reset one by one.
//
// The run owns it beside its kiln::Services (run.cpp); the tests' fixture owns one per test.
// It goes before the engine: what a slot holds (display objects, timers, listeners) lets go
// while the engine is still there.
#pragma once

#include <vector>

namespace vexmap {

class RunState {
 public:
  RunState();
  ~RunState();
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  // The run's state (the one most recently made and not yet destroyed); throws std::logic_error
  // when there is none, since module state outside a run is a programming error.
  static RunState& current();
  static bool exists();

  // This run's slot of type T, made (value-initialised) on first use.
  template <class T>
  T& slot() {
    const void* key = keyOf<T>();
    if (void* found = find(key)) return *static_cast<T*>(found);
    T* made = new T();
    add(key, made, [](void* p) { delete static_cast<T*>(p); });
    return *made;
  }

  // Destroys every slot, the last made first; a slot used while another goes is made again and
  // destroyed in its turn. The object stays current and can be used on.
  void clear();

 private:
  struct Slot {
    const void* key;
    void* object;
    void (*destroy)(void*);
  };

  // One distinct address per type: its identity as a key.
  template <class T>
  static const void* keyOf() {
    static const char key = 0;
    return &key;
  }
  void* find(const void* key) const;
  void add(const void* key, void* object, void (*destroy)(void*));

  std::vector<Slot> slots_;  // in the order made
  RunState* previous_;
};

// The current run's slot of type T.
template <class T>
T& runState() {
  return RunState::current().slot<T>();
}

}  // namespace vexmap
