// Decoded sounds kept by file, so that a sound played again is not decoded again. The least
// recently used are dropped once their cost passes a budget; a sound still held by a stream
// lives on until that stream lets it go.
#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <string>

namespace kiln {

template <class T>
class SoundCache {
 public:
  explicit SoundCache(std::size_t budget) : budget_(budget) {}

  // The sound kept for `file`, now the most recently used; null when none is kept.
  std::shared_ptr<T> find(const std::string& file) {
    auto it = index_.find(file);
    if (it == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    return it->second->value;
  }

  // Keeps `value` for `file` at `cost`, dropping the least recently used others past the
  // budget. One sound dearer than the whole budget is kept alone.
  void put(const std::string& file, std::shared_ptr<T> value, std::size_t cost) {
    erase(file);
    order_.push_front({file, std::move(value), cost});
    index_[file] = order_.begin();
    total_ += cost;
    while (total_ > budget_ && order_.size() > 1) erase(order_.back().file);
  }

  void erase(const std::string& file) {
    auto it = index_.find(file);
    if (it == index_.end()) return;
    total_ -= it->second->cost;
    order_.erase(it->second);
    index_.erase(it);
  }

  void clear() {
    index_.clear();
    order_.clear();
    total_ = 0;
  }

  std::size_t cost() const { return total_; }
  std::size_t size() const { return order_.size(); }

 private:
  struct Entry {
    std::string file;
    std::shared_ptr<T> value;
    std::size_t cost;
  };
  std::size_t budget_;
  std::size_t total_ = 0;
  std::list<Entry> order_;  // most recently used first
  std::map<std::string, typename std::list<Entry>::iterator> index_;
};

}  // namespace kiln
