#include "vexmap/lib/cStack.h"

namespace vexmap {

cStack::~cStack() {
  // Unlink one by one: a long chain of unique_ptrs would otherwise free itself recursively.
  while (top_) top_ = std::move(top_->next);
}

void cStack::push(kiln::Value data) {
  auto item = std::make_unique<cStackItem>();
  item->data = std::move(data);
  if (mode_ == cStackModes::fifo) {
    item->next = std::move(top_);
    top_ = std::move(item);
    return;
  }
  cStackItem* added = item.get();
  if (top_)
    last_->next = std::move(item);
  else
    top_ = std::move(item);
  last_ = added;
}

kiln::Value cStack::pop() {
  if (!top_) return kiln::Value();
  kiln::Value data = std::move(top_->data);
  top_ = std::move(top_->next);
  if (!top_) last_ = nullptr;
  return data;
}

}  // namespace vexmap
