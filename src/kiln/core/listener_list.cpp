/*
 * Hands out process-wide listener ids from one atomic counter that starts at 1.
 */
#include "kiln/core/listener_list.h"

#include <atomic>

namespace kiln {
namespace {

std::atomic<ListenerId> counter{1};

}  // namespace

ListenerId newListenerId() {
  return counter.fetch_add(1);
}

ListenerId nextListenerId() {
  return counter.load();
}

}  // namespace kiln
