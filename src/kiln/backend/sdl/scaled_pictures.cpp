#include "kiln/backend/sdl/scaled_pictures.h"

#include "kiln/core/log.h"

namespace kiln {

ScaledPictures::~ScaledPictures() {
  for (auto& [key, e] : entries_)
    if (e.copy) SDL_DestroyTexture(e.copy);
}

SDL_Texture* ScaledPictures::find(const ScaledKey& key, std::uint64_t frame) {
  if (!key.texture || key.w <= 0 || key.h <= 0) return nullptr;
  Entry& e = entries_[key];
  // A frame that did not draw it breaks the row.
  if (e.lastUsed + 1 < frame || e.lastUsed == 0) e.firstInRow = frame;
  e.lastUsed = frame;
  if (e.copy || e.failed || frame - e.firstInRow + 1 < kStableFrames) return e.copy;
  const long need = static_cast<long>(key.w) * key.h;
  // A screen just left holds copies it no longer draws: they give way to this one's.
  if (pixels_ + need > mostPixels_) dropUnusedSince(frame - 1);
  if (pixels_ + need > mostPixels_) return nullptr;
  e.copy = make(key);
  e.failed = !e.copy;
  if (e.copy) pixels_ += static_cast<long>(key.w) * key.h;
  return e.copy;
}

SDL_Texture* ScaledPictures::make(const ScaledKey& key) {
  // Without alpha where the picture has none: such a copy is then copied, not blended.
  Uint32 format = 0;
  SDL_QueryTexture(key.texture, &format, nullptr, nullptr, nullptr);
  SDL_Texture* copy = SDL_CreateTexture(
      renderer_,
      SDL_ISPIXELFORMAT_ALPHA(format) ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888,
      SDL_TEXTUREACCESS_TARGET, key.w, key.h);
  if (!copy) {
    log(LogLevel::Warn, std::string("cannot keep a picture at its drawn size: ") + SDL_GetError());
    return nullptr;
  }
  // The stretching blit without blending or tinting copies the very pixels that the blended
  // one samples; the tint and the blending then come when the copy is drawn.
  SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
  Uint8 r = 255, g = 255, b = 255, a = 255;
  SDL_GetTextureBlendMode(key.texture, &mode);
  SDL_GetTextureColorMod(key.texture, &r, &g, &b);
  SDL_GetTextureAlphaMod(key.texture, &a);
  SDL_SetTextureBlendMode(key.texture, SDL_BLENDMODE_NONE);
  SDL_SetTextureColorMod(key.texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(key.texture, 255);
  SDL_Texture* target = SDL_GetRenderTarget(renderer_);
  bool made = SDL_SetRenderTarget(renderer_, copy) == 0 &&
              SDL_RenderCopy(renderer_, key.texture, &key.source, nullptr) == 0;
  SDL_SetRenderTarget(renderer_, target);
  SDL_SetTextureBlendMode(key.texture, mode);
  SDL_SetTextureColorMod(key.texture, r, g, b);
  SDL_SetTextureAlphaMod(key.texture, a);
  if (!made) {
    log(LogLevel::Warn, std::string("cannot keep a picture at its drawn size: ") + SDL_GetError());
    SDL_DestroyTexture(copy);
    return nullptr;
  }
  SDL_SetTextureBlendMode(copy, SDL_BLENDMODE_BLEND);
  // Drawn one to one, a copy is never scaled again; turned, it is turned texel by texel, as
  // the renderer's triangles sample, rather than interpolated at several times the cost.
  SDL_SetTextureScaleMode(copy, SDL_ScaleModeNearest);
  return copy;
}

void ScaledPictures::dropUnusedSince(std::uint64_t frame) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    auto next = std::next(it);
    if (it->second.copy && it->second.lastUsed < frame) drop(it);
    it = next;
  }
}

void ScaledPictures::dropIdle(std::uint64_t frame) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    auto next = std::next(it);
    if (frame - it->second.lastUsed > kIdleFrames) drop(it);
    it = next;
  }
}

void ScaledPictures::forget(SDL_Texture* texture) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    auto next = std::next(it);
    if (it->first.texture == texture) drop(it);
    it = next;
  }
}

void ScaledPictures::drop(std::map<ScaledKey, Entry>::iterator it) {
  if (it->second.copy) {
    SDL_DestroyTexture(it->second.copy);
    pixels_ -= static_cast<long>(it->first.w) * it->first.h;
  }
  entries_.erase(it);
}

}  // namespace kiln
