#include "kiln/backend/sdl/scaled_pictures.h"

#include <cmath>

#include "kiln/core/log.h"

namespace kiln {

bool uprightPlacement(const SDL_Vertex* v, SDL_Texture* texture, ScaledKey* key, SDL_FRect* place) {
  const SDL_FPoint &tl = v[0].position, &br = v[2].position;
  const SDL_FPoint &ul = v[0].tex_coord, &lr = v[2].tex_coord;
  bool upright = v[1].position.x == br.x && v[1].position.y == tl.y && v[3].position.x == tl.x &&
                 v[3].position.y == br.y && br.x > tl.x && br.y > tl.y;
  bool straight = v[1].tex_coord.x == lr.x && v[1].tex_coord.y == ul.y &&
                  v[3].tex_coord.x == ul.x && v[3].tex_coord.y == lr.y && lr.x > ul.x &&
                  lr.y > ul.y;
  int tw = 0, th = 0;
  if (!upright || !straight || SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th) != 0)
    return false;
  // Texture coordinates are fractions of whole texture pixels: rounding gives them back.
  auto texel = [](float f, int size) { return static_cast<int>(std::lround(f * size)); };
  int l = texel(ul.x, tw), t = texel(ul.y, th);
  key->texture = texture;
  key->source = {l, t, texel(lr.x, tw) - l, texel(lr.y, th) - t};
  // The size as the renderer takes it from a float rectangle: cut to whole pixels.
  float w = br.x - tl.x, h = br.y - tl.y;
  key->w = static_cast<int>(w);
  key->h = static_cast<int>(h);
  *place = {tl.x, tl.y, static_cast<float>(key->w), static_cast<float>(key->h)};
  return key->source.w > 0 && key->source.h > 0 && key->w > 0 && key->h > 0;
}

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
  if (pixels_ + static_cast<long>(key.w) * key.h > mostPixels_) return nullptr;
  e.copy = make(key);
  e.failed = !e.copy;
  if (e.copy) pixels_ += static_cast<long>(key.w) * key.h;
  return e.copy;
}

SDL_Texture* ScaledPictures::make(const ScaledKey& key) {
  SDL_Texture* copy = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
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
  return copy;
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
