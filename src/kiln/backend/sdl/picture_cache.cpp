#include "kiln/backend/sdl/picture_cache.h"

#include <SDL_image.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <vector>

#include "kiln/core/log.h"

namespace kiln {
namespace {

// glibc serves a block above its mmap threshold (128 KiB at first) as a mapping of its own,
// which goes back to the system when it is freed; but each such block freed raises the
// threshold to its size, so that later pictures up to that size come from the heap, whose
// freed middle stays resident. A threshold held fixed keeps every decoded picture (and sound)
// a mapping of its own: a picture dropped is memory given back.
void keepLargeBlocksMapped() {
#if defined(__GLIBC__)
  static const bool once = mallopt(M_MMAP_THRESHOLD, 256 * 1024) == 1;
  (void)once;
#endif
}

}  // namespace

PictureCache::PictureCache(SDL_Renderer* renderer, std::function<void(SDL_Texture*)> dropping,
                           std::size_t budget)
    : renderer_(renderer), dropping_(std::move(dropping)), budget_(budget) {
  keepLargeBlocksMapped();
}

PictureCache::~PictureCache() {
  for (auto& [path, e] : entries_)
    if (e.texture) SDL_DestroyTexture(e.texture);
}

const PictureCache::Entry& PictureCache::get(const std::string& path, std::uint64_t frame) {
  auto it = entries_.find(path);
  if (it == entries_.end()) {
    trim(frame);
    Entry entry;
    if (SDL_Surface* surface = IMG_Load(path.c_str())) {
      entry.texture = SDL_CreateTextureFromSurface(renderer_, surface);
      SDL_FreeSurface(surface);
    }
    if (entry.texture) {
      SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
      SDL_QueryTexture(entry.texture, nullptr, nullptr, &entry.size.w, &entry.size.h);
    } else {
      // Kept, empty, so that a file that cannot be drawn is not read again every frame.
      log(LogLevel::Warn, "cannot draw image " + path + ": " + SDL_GetError());
    }
    bytes_ += bytesOf(entry);
    it = entries_.emplace(path, entry).first;
  }
  it->second.lastUsed = std::max(it->second.lastUsed, frame);
  return it->second;
}

void PictureCache::trim(std::uint64_t frame) {
  if (bytes_ <= budget_) return;
  std::vector<std::map<std::string, Entry>::iterator> idle;
  for (auto it = entries_.begin(); it != entries_.end(); ++it)
    if (it->second.texture && it->second.lastUsed + kIdleFrames < frame) idle.push_back(it);
  std::sort(idle.begin(), idle.end(),
            [](const auto& a, const auto& b) { return a->second.lastUsed < b->second.lastUsed; });
  for (auto it : idle) {
    if (bytes_ <= budget_) break;
    drop(it);
  }
}

void PictureCache::forget(const std::string& path) {
  if (auto it = entries_.find(path); it != entries_.end()) drop(it);
}

void PictureCache::drop(std::map<std::string, Entry>::iterator it) {
  if (it->second.texture) {
    if (dropping_) dropping_(it->second.texture);
    SDL_DestroyTexture(it->second.texture);
  }
  bytes_ -= bytesOf(it->second);
  entries_.erase(it);
}

}  // namespace kiln
