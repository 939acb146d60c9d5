#include "kiln/backend/sdl/picture_cache.h"

#include <SDL_image.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <vector>

#include "kiln/backend/sdl/picture_decode.h"
#include "kiln/core/log.h"
#include "kiln/display/picture.h"
#include "kiln/display/picture_scale.h"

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

const PictureCache::Entry& PictureCache::get(const std::string& path, std::uint64_t frame, Use use,
                                             IntSize drawn) {
  auto it = use == Use::Whole ? findWhole(path) : entries_.find({path, false});
  if (it != entries_.end() && use == Use::Whole) it = refit(it, frame, drawn);
  if (it == entries_.end()) {
    trim(frame);
    double shrink = 1;
    if (use == Use::Whole) {
      const double scale = contentScale_ > 0 ? contentScale_ : pictureScale();
      shrink = scale / pictureCopyScale(path);
    } else {
      drawn = {};
    }
    bool reduced = false;
    Entry entry = decode(path, shrink, &reduced, drawn);
    bytes_ += bytesOf(entry);
    it = entries_.emplace(Key{path, reduced}, entry).first;
  }
  if (use == Use::Frames) it->second.frames = true;
  it->second.lastUsed = std::max(it->second.lastUsed, frame);
  return it->second;
}

PictureCache::Entries::iterator PictureCache::findWhole(const std::string& path) {
  // The file's whole decode serves as well as one of its own, if it is kept.
  auto it = entries_.find({path, false});
  return it != entries_.end() ? it : entries_.find({path, true});
}

void PictureCache::drawnAt(const std::string& path, IntSize size, std::uint64_t frame) {
  auto it = findWhole(path);
  if (it == entries_.end() || size.w <= 0 || size.h <= 0) return;
  Entry& e = it->second;
  if (e.drawnIn == frame) {
    // Drawn at two sizes in one frame: at neither for long.
    if (size.w != e.drawn.w || size.h != e.drawn.h) e.drawnFrames = 0, e.drawn = {};
    return;
  }
  const bool same = size.w == e.drawn.w && size.h == e.drawn.h && e.drawnIn + 1 == frame;
  e.drawnFrames = same ? e.drawnFrames + 1 : 1;
  e.drawn = size;
  e.drawnIn = frame;
}

PictureCache::Entries::iterator PictureCache::refit(Entries::iterator it, std::uint64_t frame,
                                                    IntSize drawn) {
  const Entry& e = it->second;
  // Not while it is drawn in this frame already (the frame holds its texture), nor for a
  // sheet's frames; never larger than the file.
  if (!e.texture || !e.resizable || e.frames || e.lastUsed >= frame) return it;
  // Prepared at the screen's pixels, then first drawn larger (never smaller: see
  // picture_decode.cpp's wanted()).
  const bool first = e.drawnIn == 0 && drawn.w > e.size.w && drawn.h > e.size.h;
  if (!first && (e.drawnIn + 1 != frame || e.drawnFrames < kRefitFrames)) return it;
  IntSize size = first ? drawn : e.drawn;
  if (size.w > e.file.w || size.h > e.file.h) size = e.file;
  if (size.w == e.size.w && size.h == e.size.h) return it;
  const std::string path = it->first.first;
  // The texture it replaces goes first: the two are never held at once.
  drop(it);
  bool reduced = false;
  // At any size the picture has kept (0: no least share of the file).
  Entry entry = decode(path, 0, &reduced, size);
  bytes_ += bytesOf(entry);
  return entries_.emplace(Key{path, reduced}, entry).first;
}

PictureCache::Entry PictureCache::decode(const std::string& path, double shrink, bool* reduced,
                                         IntSize size) {
  Entry entry;
  std::string error;
  DecodedPicture decoded = decodePictureTexture(renderer_, path, shrink, &error, size);
  entry.texture = decoded.texture;
  entry.file = decoded.file;
  entry.resizable = decoded.texture != nullptr;
  *reduced = decoded.reduced;
  // Another kind of file than these decode: SDL_image's, through a surface.
  if (!entry.texture && error.empty()) {
    if (SDL_Surface* surface = IMG_Load(path.c_str())) {
      entry.texture = SDL_CreateTextureFromSurface(renderer_, surface);
      SDL_FreeSurface(surface);
    }
    if (!entry.texture) error = SDL_GetError();
  }
  if (entry.texture) {
    SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
    SDL_QueryTexture(entry.texture, nullptr, nullptr, &entry.size.w, &entry.size.h);
    if (!decoded.texture) entry.file = entry.size;
  } else {
    // Kept, empty, so that a file that cannot be drawn is not read again every frame.
    log(LogLevel::Warn, "cannot draw image " + path + ": " + error);
  }
  return entry;
}

void PictureCache::trim(std::uint64_t frame) {
  if (bytes_ <= budget_) return;
  std::vector<Entries::iterator> idle;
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
  for (bool reduced : {false, true})
    if (auto it = entries_.find({path, reduced}); it != entries_.end()) drop(it);
}

void PictureCache::drop(Entries::iterator it) {
  if (it->second.texture) {
    if (dropping_) dropping_(it->second.texture);
    SDL_DestroyTexture(it->second.texture);
  }
  bytes_ -= bytesOf(it->second);
  entries_.erase(it);
}

}  // namespace kiln
