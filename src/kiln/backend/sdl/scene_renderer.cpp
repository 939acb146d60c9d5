#include "kiln/backend/sdl/scene_renderer.h"

#include <algorithm>
#include <cmath>

#include "kiln/backend/sdl/raster_safe.h"
#include "kiln/core/log.h"

namespace kiln {

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, Fonts& fonts)
    : renderer_(renderer),
      fonts_(fonts),
      sdlSink_(renderer),
      scaled_(renderer),
      pictures_(renderer, [this](SDL_Texture* texture) { scaled_.forget(texture); }) {}

SceneRenderer::~SceneRenderer() {
  for (auto& [key, e] : texts_)
    if (e.texture) SDL_DestroyTexture(e.texture);
}

void SceneRenderer::draw(const DisplayObject& root, const Matrix& toOutput) {
  build(root, toOutput);
  sink_->clear();
  paint(nullptr);
}

std::vector<SDL_Rect> SceneRenderer::drawChanges(const DisplayObject& root, const Matrix& toOutput,
                                                 int outputW, int outputH, bool everything,
                                                 const SDL_Rect* screen) {
  // Enough for the pictures of a few screens at the output's size: on a dense screen a
  // background alone can take more than the budget of a small one.
  outputW_ = outputW;
  outputH_ = outputH;
  scaled_.setMostPixels(std::max(ScaledPictures::kMostPixels,
                                 kScreensOfCopies * static_cast<long>(outputW) * outputH));
  build(root, toOutput);
  const SDL_Rect whole{0, 0, outputW, outputH};
  std::vector<SDL_Rect> rects;
  if (!everything) rects = coverDamage(damageBetween(previous_, list_), outputW, outputH);
  if (wholeStretched_) rects = growOverStretched(std::move(rects), list_.items(), outputW, outputH);
  long area = 0;
  for (const SDL_Rect& r : rects) area += static_cast<long>(r.w) * r.h;
  // Past about half the output, clipping and repainting piecemeal saves little.
  if (everything || area * 2 > static_cast<long>(outputW) * outputH) rects.assign(1, whole);
  // Within the screen only: what lies beyond it (a background larger than the screen) would
  // show in the bands beside it. A whole frame clears the bands.
  std::vector<SDL_Rect> inside;
  const bool banded = screen && !SDL_RectEquals(screen, &whole);
  if (banded && rects.size() == 1 && SDL_RectEquals(&rects[0], &whole)) sink_->clear();
  for (const SDL_Rect& r : rects) {
    SDL_Rect part = r;
    if (banded && !SDL_IntersectRect(&r, screen, &part)) continue;
    inside.push_back(part);
    sink_->clearArea(part);
    paint(&part);
  }
  if (!inside.empty()) sink_->unclip();
  return banded && inside.size() == 1 && rects.size() == 1 && SDL_RectEquals(&rects[0], &whole)
             ? rects
             : inside;
}

void SceneRenderer::build(const DisplayObject& root, const Matrix& toOutput) {
  ++frame_;
  drawCalls_ = 0;
  textScale_ = matrixScale(toOutput);
  std::swap(previous_, list_);
  list_.clear();
  drawNode(root, toOutput, 1.0);
  list_.end();
  scaled_.dropIdle(frame_);
  pictures_.trim(frame_);
  dropIdleTexts();
}

void SceneRenderer::paint(const SDL_Rect* area) {
  const Mesh& all = list_.mesh();
  for (const DrawItem& item : list_.items()) {
    if (area && !SDL_HasIntersection(&item.bounds, area)) continue;
    if (item.scaled) {
      flush();
      sink_->copy(item.scaled, item.place, all.vertices[item.firstVertex].color);
      ++drawCalls_;
      continue;
    }
    use(item.texture);
    const SDL_Vertex* first = all.vertices.data() + item.firstVertex;
    const int* indices = all.indices.data() + item.firstIndex;
    int w = 0, h = 0;
    if (softwareRaster_ && item.texture && !(item.vertexCount == 4 && drawnAsCopy(first)) &&
        SDL_QueryTexture(item.texture, nullptr, nullptr, &w, &h) == 0) {
      appendRasterSafe(mesh_, first, item.vertexCount, indices, item.indexCount,
                       static_cast<int>(item.firstVertex), w, h);
      continue;
    }
    int shift = static_cast<int>(mesh_.vertices.size()) - static_cast<int>(item.firstVertex);
    mesh_.vertices.insert(mesh_.vertices.end(), first, first + item.vertexCount);
    for (std::size_t i = 0; i < item.indexCount; ++i) mesh_.indices.push_back(indices[i] + shift);
  }
  flush();
}

void SceneRenderer::drawNode(const DisplayObject& node, const Matrix& parent, double parentAlpha) {
  if (!node.isVisible()) return;
  double alpha = parentAlpha * node.alpha();
  if (alpha <= 0) return;
  Matrix m = parent * node.localMatrix();
  current_ = &node;
  switch (node.type()) {
    case ObjectType::Group:
      for (const auto& child : static_cast<const Group&>(node).children())
        drawNode(*child, m, alpha);
      break;
    case ObjectType::Image: {
      const auto& image = static_cast<const Image&>(node);
      if (!image.picture()) break;
      const TextureEntry& t = picture(image.picture()->path);
      drawPicture(t.texture, {{0, 0, t.size.w, t.size.h}, t.size, false}, m, node.geometry(),
                  alpha);
      break;
    }
    case ObjectType::Sprite: drawSprite(static_cast<const Sprite&>(node), m, alpha); break;
    case ObjectType::Rect:
    case ObjectType::RoundedRect: drawRect(static_cast<const Rect&>(node), m, alpha); break;
    case ObjectType::Line: {
      const auto& line = static_cast<const Line&>(node);
      list_.begin(&node, nullptr);
      addPolyline(list_.mesh(), m, line.points(), line.strokeWidth() * 1.0,
                  toColor(line.colour(), alpha));
      break;
    }
    case ObjectType::Text: drawText(static_cast<const Text&>(node), m, alpha); break;
  }
}

void SceneRenderer::drawPicture(SDL_Texture* texture, const TextureArea& area, const Matrix& m,
                                const Bounds& box, double alpha) {
  if (!texture) return;
  list_.begin(current_, texture, {area.rect.w, area.rect.h});
  addTexturedQuad(list_.mesh(), m, box, area, toColor({1, 1, 1, 1}, alpha));
  endPicture();
}

void SceneRenderer::endPicture() {
  list_.end();
  if (!wholeStretched_ || list_.items().empty()) return;
  const DrawItem& item = list_.items().back();
  ScaledKey key;
  SDL_FRect place{};
  if (item.object != current_ || !item.stretched ||
      !uprightPlacement(list_.mesh().vertices.data() + item.firstVertex, item.texture, &key,
                        &place))
    return;
  clipToOutput(&key, &place);
  if (SDL_Texture* copy = scaled_.find(key, frame_)) list_.drawScaled(copy, place);
}

void SceneRenderer::clipToOutput(ScaledKey* key, SDL_FRect* place) const {
  // Only a picture whose copy alone would take a small screen's whole budget: one that fits
  // keeps its whole copy, drawn exactly as it always was.
  if (outputW_ <= 0 || outputH_ <= 0 ||
      static_cast<long>(key->w) * key->h <= ScaledPictures::kMostPixels)
    return;
  // Whole texels cut from each side, only those lying wholly outside the output, so that the
  // part kept still covers all of it that the picture covers.
  const double sx = place->w / key->source.w, sy = place->h / key->source.h;
  auto cut = [](double outside, double perTexel) {
    return outside > 0 ? static_cast<int>(std::floor(outside / perTexel)) : 0;
  };
  int left = cut(-place->x, sx), top = cut(-place->y, sy);
  int right = cut(place->x + place->w - outputW_, sx);
  int bottom = cut(place->y + place->h - outputH_, sy);
  SDL_Rect source{key->source.x + left, key->source.y + top, key->source.w - left - right,
                  key->source.h - top - bottom};
  if (source.w <= 0 || source.h <= 0) return;
  const double x = place->x + left * sx, y = place->y + top * sy;
  key->source = source;
  key->w = static_cast<int>(source.w * sx);
  key->h = static_cast<int>(source.h * sy);
  *place = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(key->w),
            static_cast<float>(key->h)};
}

void SceneRenderer::drawSprite(const Sprite& sprite, const Matrix& m, double alpha) {
  const auto& sheet = sprite.sheet();
  if (!sheet || !sheet->picture() || sprite.frame() < 1 || sprite.frame() > sheet->frameCount())
    return;
  const TextureEntry& t = picture(sheet->picture()->path);
  const FrameRecord& f = sheet->pixelFrame(sprite.frame());
  // A trimmed frame keeps only its visible pixels: they sit at the colour rectangle inside
  // the untrimmed picture, which the sprite's box stands for (stretched when resized).
  Bounds box = sprite.geometry();
  double fx = f.spriteSourceSize.w > 0 ? box.width() / f.spriteSourceSize.w : 1;
  double fy = f.spriteSourceSize.h > 0 ? box.height() / f.spriteSourceSize.h : 1;
  const IntRect& c = f.spriteColorRect;
  Bounds visible = f.spriteTrimmed
                       ? Bounds::box(c.x * fx, c.y * fy, f.textureRect.w * fx, f.textureRect.h * fy)
                       : box;
  drawPicture(t.texture, {f.textureRect, t.size, f.textureRotated}, m, visible, alpha);
}

void SceneRenderer::drawRect(const Rect& rect, const Matrix& m, double alpha) {
  list_.begin(&rect, nullptr);
  Bounds box = rect.geometry();
  int segments = cornerSegments(rect.cornerRadius() * matrixScale(m));
  addFilledRect(list_.mesh(), m, box, rect.cornerRadius(), toColor(rect.fill(), alpha), segments);
  if (rect.strokeWidth() > 0)
    addRectStroke(list_.mesh(), m, box, rect.cornerRadius(), rect.strokeWidth(),
                  toColor(rect.stroke(), alpha), segments);
}

void SceneRenderer::drawText(const Text& text, const Matrix& m, double alpha) {
  const TextEntry* entry = this->text(text);
  if (!entry || !entry->texture) return;
  list_.begin(&text, entry->texture, {entry->size.w, entry->size.h});
  addTexturedQuad(list_.mesh(), m, text.geometry(),
                  {{0, 0, entry->size.w, entry->size.h}, entry->size},
                  toColor(text.colour(), alpha));
  endPicture();
}

const SceneRenderer::TextEntry* SceneRenderer::text(const Text& text) {
  if (text.text().empty()) return nullptr;
  // Set at the output's pixels, not stretched from the content size: sharp on a dense screen.
  // The object's own scale is left out, so that a text growing in a transition is not set
  // again at every size it passes through.
  TextStyle style = text.style();
  if (textScale_ > 0 && std::isfinite(textScale_)) style.size *= textScale_;
  const bool bold = Fonts::isBold(style);
  const int size = Fonts::pixelSize(style);
  auto it = texts_.find(TextKeyView{bold, size, text.text()});
  if (it == texts_.end()) {
    TextEntry entry;
    if (SDL_Surface* surface = fonts_.render(style, text.text())) {
      entry.texture = SDL_CreateTextureFromSurface(renderer_, surface);
      entry.size = {surface->w, surface->h};
      SDL_FreeSurface(surface);
      if (entry.texture) SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
    }
    it = texts_.emplace(TextKey{bold, size, text.text()}, entry).first;
  }
  it->second.lastUsed = frame_;
  return &it->second;
}

void SceneRenderer::dropIdleTexts() {
  if (texts_.size() < kTextCacheSoftLimit) return;
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (frame_ - it->second.lastUsed > kTextIdleFrames) {
      if (it->second.texture) {
        scaled_.forget(it->second.texture);
        SDL_DestroyTexture(it->second.texture);
      }
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
}

void SceneRenderer::use(SDL_Texture* texture) {
  if (texture != meshTexture_) flush();
  meshTexture_ = texture;
}

void SceneRenderer::flush() {
  if (!mesh_.empty()) {
    sink_->submit(meshTexture_, mesh_);
    ++drawCalls_;
  }
  mesh_.clear();
}

void SceneRenderer::SdlSink::clear() {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void SceneRenderer::SdlSink::clearArea(const SDL_Rect& area) {
  SDL_RenderSetClipRect(renderer_, &area);
  // A clear would ignore the clip: fill the area instead, replacing what was there.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_RenderFillRect(renderer_, &area);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void SceneRenderer::SdlSink::copy(SDL_Texture* texture, const SDL_FRect& place, SDL_Color colour) {
  SDL_SetTextureColorMod(texture, colour.r, colour.g, colour.b);
  SDL_SetTextureAlphaMod(texture, colour.a);
  SDL_RenderCopyF(renderer_, texture, nullptr, &place);
}

void SceneRenderer::SdlSink::unclip() {
  SDL_RenderSetClipRect(renderer_, nullptr);
}

void SceneRenderer::SdlSink::submit(SDL_Texture* texture, const Mesh& mesh) {
  SDL_RenderGeometry(renderer_, texture, mesh.vertices.data(),
                     static_cast<int>(mesh.vertices.size()), mesh.indices.data(),
                     static_cast<int>(mesh.indices.size()));
}

}  // namespace kiln
