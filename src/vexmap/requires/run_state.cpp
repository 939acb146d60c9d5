#include "vexmap/requires/run_state.h"

#include <stdexcept>

namespace vexmap {
namespace {

RunState* currentRunState = nullptr;

}  // namespace

RunState::RunState() : previous_(currentRunState) {
  currentRunState = this;
}

RunState::~RunState() {
  clear();
  if (currentRunState == this) currentRunState = previous_;
}

RunState& RunState::current() {
  if (!currentRunState) throw std::logic_error("vexmap: module state used outside a run");
  return *currentRunState;
}

bool RunState::exists() {
  return currentRunState != nullptr;
}

void RunState::clear() {
  // Taken off the list before it goes, so that what its destructor reaches finds the slots
  // still alive, and not this one.
  while (!slots_.empty()) {
    Slot last = slots_.back();
    slots_.pop_back();
    last.destroy(last.object);
  }
}

void* RunState::find(const void* key) const {
  for (const Slot& s : slots_)
    if (s.key == key) return s.object;
  return nullptr;
}

void RunState::add(const void* key, void* object, void (*destroy)(void*)) {
  try {
    slots_.push_back({key, object, destroy});
  } catch (...) {
    destroy(object);
    throw;
  }
}

}  // namespace vexmap
