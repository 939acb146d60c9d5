// cStack: a small linked queue of values with two modes.
//   fifo (the default): push puts the new item on top, so pop answers the newest first;
//   filo: push appends after the last item, so pop answers items in the order pushed.
// (The mode names are the app's own; the animator keeps its steps in filo mode.)
#pragma once

#include <memory>

#include "kiln/core/value.h"

namespace vexmap {

enum class cStackModes { fifo = 1, filo = 2 };

class cStack {
 public:
  static constexpr const char* className = "cStack";

  explicit cStack(cStackModes mode = cStackModes::fifo) : mode_(mode) {}
  ~cStack();
  cStack(const cStack&) = delete;
  cStack& operator=(const cStack&) = delete;

  cStackModes mode() const { return mode_; }
  void push(kiln::Value data);
  // Removes the top item and answers its value; nil when the stack is empty.
  kiln::Value pop();
  bool empty() const { return !top_; }

 private:
  struct cStackItem {
    kiln::Value data;
    std::unique_ptr<cStackItem> next;
  };
  cStackModes mode_;
  std::unique_ptr<cStackItem> top_;
  cStackItem* last_ = nullptr;  // the tail, for appending in filo mode
};

}  // namespace vexmap
