// A list of listeners that may change while it is being called.
//
// Listeners are called in the order added. A call goes to the listeners present when it began
// that are still present when their turn comes: one removed during the call (itself or a later
// one) is not called, one added during the call waits for the next call. Calls may nest.
// Ids are unique in the process, so an id of another list removes nothing here.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace kiln {

using ListenerId = std::uint64_t;

// A fresh id (never 0): ids grow with every listener added anywhere.
ListenerId newListenerId();
// The id that newListenerId will give next.
ListenerId nextListenerId();

template <class Listener>
class ListenerList {
 public:
  ListenerId add(Listener listener) {
    ListenerId id = newListenerId();
    entries_.push_back({id, std::make_shared<const Listener>(std::move(listener))});
    return id;
  }

  // False when the id is not in this list.
  bool remove(ListenerId id) {
    auto it = find(id);
    if (it == entries_.end() || it->id != id) return false;
    entries_.erase(it);
    return true;
  }

  template <class Pred>
  void removeIf(Pred pred) {
    std::erase_if(entries_, [&](const Entry& e) { return pred(*e.listener); });
  }

  template <class Pred>
  bool any(Pred pred) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return pred(*e.listener); });
  }

  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }

  // Calls `visit(listener)` for each listener, in order. When `visit` answers a bool, true
  // means the listener handled the call: the call ends there and answers true.
  template <class Visit>
  bool callEach(Visit&& visit) {
    // Ids only grow and entries stay in id order, so "the next listener after the one just
    // called, among those that were there at the start" is a search, not a copy of the list.
    const ListenerId limit = nextListenerId();
    ListenerId last = 0;
    for (;;) {
      auto it = std::upper_bound(entries_.begin(), entries_.end(), last,
                                 [](ListenerId id, const Entry& e) { return id < e.id; });
      if (it == entries_.end() || it->id >= limit) return false;
      last = it->id;
      // Held here: the listener may remove itself, or add others that move the entries.
      std::shared_ptr<const Listener> listener = it->listener;
      if constexpr (std::is_same_v<std::invoke_result_t<Visit&, const Listener&>, bool>) {
        if (visit(*listener)) return true;
      } else {
        visit(*listener);
      }
    }
  }

 private:
  struct Entry {
    ListenerId id;
    std::shared_ptr<const Listener> listener;
  };
  typename std::vector<Entry>::iterator find(ListenerId id) {
    return std::lower_bound(entries_.begin(), entries_.end(), id,
                            [](const Entry& e, ListenerId x) { return e.id < x; });
  }

  std::vector<Entry> entries_;
};

}  // namespace kiln
