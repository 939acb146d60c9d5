#include "kiln/backend/sdl/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kiln/backend/sdl/block_reuse.h"
#include "kiln/backend/sdl/copy_placement.h"
#include "kiln/backend/sdl/raster_safe.h"
#include "kiln/core/log.h"

namespace kiln {

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, Fonts& fonts)
    : renderer_(renderer),
      fonts_(fonts),
      sdlSink_(renderer),
      scaled_(renderer),
      pictures_(renderer, [this](SDL_Texture* texture) { scaled_.forget(texture); }) {
  // The pictures SDL makes and frees at every turned copy are kept for the next.
  BlockReuse::serveSdl();
}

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
  if (softwareRaster_) sdlSink_.cutCopiesTo(outputW, outputH);
  scaled_.setMostPixels(std::max(ScaledPictures::kMostPixels,
                                 kScreensOfCopies * static_cast<long>(outputW) * outputH));
  build(root, toOutput);
  const SDL_Rect whole{0, 0, outputW, outputH};
  const bool banded = screen && !SDL_RectEquals(screen, &whole);
  const long total = static_cast<long>(outputW) * outputH;
  long area = 0;
  auto cover = [&](std::vector<SDL_Rect> damage) {
    auto rects = coverDamage(std::move(damage), outputW, outputH);
    if (wholeStretched_)
      rects = growOverStretched(std::move(rects), list_.items(), outputW, outputH);
    area = 0;
    for (const SDL_Rect& r : rects) area += static_cast<long>(r.w) * r.h;
    return rects;
  };
  std::vector<SDL_Rect> rects;
  SDL_Rect moved{};  // where the pixels shifted landed
  lastShift_ = {0, 0};
  if (!everything && shiftFrames_) {
    FrameShift shift = shiftedDamage(previous_, list_, banded ? *screen : whole);
    if (shift.any()) rects = cover(std::move(shift.repaint));
    // Past about half the output, a whole frame costs about as much.
    if (shift.any() && area * 2 <= total && sink_->shift(shift.area, shift.by)) {
      lastShift_ = shift.by;
      moved = {shift.area.x + shift.by.x, shift.area.y + shift.by.y, shift.area.w, shift.area.h};
    }
  }
  if (!everything && moved.w == 0) rects = cover(damageBetween(previous_, list_));
  // On the software renderer piecemeal paints each pixel once, as a whole frame does, but
  // turns a turned copy once for each rectangle it reaches into. Elsewhere a pass over the
  // list costs most: past about half the output, repainting piecemeal saves little.
  const bool cheaper = softwareRaster_
                           ? repaintsCheaperThanWhole(rects, list_.items(), outputW, outputH)
                           : area * 2 <= total;
  if (everything || !cheaper) rects.assign(1, whole);
  // Within the screen only: what lies beyond it (a background larger than the screen) would
  // show in the bands beside it. A whole frame clears the bands.
  std::vector<SDL_Rect> inside;
  if (banded && rects.size() == 1 && SDL_RectEquals(&rects[0], &whole)) sink_->clear();
  for (const SDL_Rect& r : rects) {
    SDL_Rect part = r;
    if (banded && !SDL_IntersectRect(&r, screen, &part)) continue;
    inside.push_back(part);
    // A background covering the area first needs nothing cleared under it.
    if (coveredFirst(part)) {
      sink_->clipTo(part);
    } else {
      sink_->clearArea(part);
    }
    paint(&part);
  }
  if (!inside.empty()) sink_->unclip();
  if (banded && inside.size() == 1 && rects.size() == 1 && SDL_RectEquals(&rects[0], &whole))
    return rects;
  // The pixels shifted changed too: they are presented with the rest.
  if (moved.w > 0) inside.push_back(moved);
  return inside;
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
  BlockReuse::endSdlFrame();
  dropIdleTexts();
}

void SceneRenderer::paint(const SDL_Rect* area) {
  const Mesh& all = list_.mesh();
  for (const DrawItem& item : list_.items()) {
    if (area && !SDL_HasIntersection(&item.bounds, area)) continue;
    if (item.way != DrawWay::Triangles) {
      flush();
      paintCopy(item, all.vertices[item.firstVertex].color);
      continue;
    }
    const SDL_Vertex* first = all.vertices.data() + item.firstVertex;
    // An opaque upright box of plain colour is filled: its colour replaces what lay there,
    // where the renderer would blend it pixel by pixel.
    SDL_FRect box{};
    if (softwareRaster_ && !item.texture && opaqueBox(first, item.vertexCount, &box)) {
      flush();
      sink_->fill(box, first->color);
      ++drawCalls_;
      continue;
    }
    use(item.texture);
    const int* indices = all.indices.data() + item.firstIndex;
    int w = 0, h = 0;
    if (softwareRaster_ && item.texture &&
        SDL_QueryTexture(item.texture, nullptr, nullptr, &w, &h) == 0) {
      // A textured quad left as triangles that the renderer would take for a copy (a frame
      // stored turned in its sheet) must reach it as triangles of their own.
      const bool looksCopied = item.vertexCount == 4 && drawnAsCopy(first);
      appendRasterSafe(mesh_, first, item.vertexCount, indices, item.indexCount,
                       static_cast<int>(item.firstVertex), w, h, looksCopied);
      continue;
    }
    int shift = static_cast<int>(mesh_.vertices.size()) - static_cast<int>(item.firstVertex);
    mesh_.vertices.insert(mesh_.vertices.end(), first, first + item.vertexCount);
    for (std::size_t i = 0; i < item.indexCount; ++i) mesh_.indices.push_back(indices[i] + shift);
  }
  flush();
}

bool SceneRenderer::opaqueBox(const SDL_Vertex* v, std::size_t count, SDL_FRect* box) {
  if (count != 4 || !drawnAsCopy(v)) return false;
  for (std::size_t i = 0; i < count; ++i)
    if (v[i].color.a != 255 || std::memcmp(&v[i].color, &v[0].color, sizeof v[0].color) != 0)
      return false;
  // From the top-left corner, as the renderer's own test for a box takes it.
  const SDL_FPoint &a = v[0].position, &c = v[2].position;
  *box = {std::min(a.x, c.x), std::min(a.y, c.y), std::fabs(c.x - a.x), std::fabs(c.y - a.y)};
  return true;
}

bool SceneRenderer::coveredFirst(const SDL_Rect& area) const {
  for (const DrawItem& item : list_.items()) {
    if (!SDL_HasIntersection(&item.bounds, &area)) continue;
    SDL_Texture* texture = item.scaled ? item.scaled : item.texture;
    Uint32 format = 0;
    if (item.way != DrawWay::Copy || list_.mesh().vertices[item.firstVertex].color.a != 255 ||
        SDL_QueryTexture(texture, &format, nullptr, nullptr, nullptr) != 0 ||
        SDL_ISPIXELFORMAT_ALPHA(format))
      return false;
    // Where the renderer puts it: its place cut to whole pixels.
    const SDL_Rect drawn{static_cast<int>(item.place.x), static_cast<int>(item.place.y),
                         static_cast<int>(item.place.w), static_cast<int>(item.place.h)};
    SDL_Rect common{};
    return SDL_IntersectRect(&drawn, &area, &common) && SDL_RectEquals(&common, &area);
  }
  return false;
}

void SceneRenderer::paintCopy(const DrawItem& item, SDL_Color colour) {
  SDL_Texture* texture = item.scaled ? item.scaled : item.texture;
  // A copy at the drawn size is drawn whole, at its own size.
  const SDL_Rect source =
      item.scaled ? SDL_Rect{0, 0, static_cast<int>(item.place.w), static_cast<int>(item.place.h)}
                  : item.source;
  if (item.way == DrawWay::Copy) {
    sink_->copy(texture, source, item.place, colour);
  } else {
    sink_->copyTurned(texture, source, item.place, item.angle, item.flip, colour);
  }
  ++drawCalls_;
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
      const TextureEntry& t =
          pictures_.get(image.picture()->path, frame_, PictureCache::Use::Whole,
                        softwareRaster_ ? uprightSize(m, node.geometry()) : IntSize{});
      drawPicture(t.texture, {{0, 0, t.size.w, t.size.h}, t.size, false}, m, node.geometry(),
                  alpha);
      pictureDrawn(image.picture()->path);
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
  endPicture(area);
}

namespace {

// SDL's software renderer blends a picture onto a 32-bit output in one of these formats with
// its fast blitters (one without alpha is copied: see SdlSink::copy); any other (a PNG's bytes
// as decoded, ABGR8888) takes its generic one, pixel by pixel, several times slower.
bool blendsFast(SDL_Texture* texture) {
  Uint32 format = 0;
  return SDL_QueryTexture(texture, &format, nullptr, nullptr, nullptr) == 0 &&
         (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888);
}

}  // namespace

void SceneRenderer::endPicture(const TextureArea& area) {
  list_.end();
  if (!softwareRaster_ || list_.items().empty()) return;
  const DrawItem& item = list_.items().back();
  // A frame stored turned in its sheet stays triangles: a copy would show it mirrored.
  if (item.object != current_ || item.vertexCount != 4 || area.turned) return;
  const IntRect& r = area.rect;
  list_.drawAsCopy(placeCopy(list_.mesh().vertices.data() + item.firstVertex),
                   {r.x, r.y, r.w, r.h});
  if (!wholeStretched_ || item.way == DrawWay::Triangles) return;
  // From a copy at the drawn size where the picture is stretched (see ScaledPictures), where
  // its pixels blend slowly, and where it is turned: the turned copy then neither cuts nor
  // scales the picture on every call before turning it.
  const bool plain = item.way == DrawWay::Copy;
  if (plain && !item.stretched && blendsFast(item.texture)) return;
  ScaledKey key{item.texture, item.source, static_cast<int>(item.place.w),
                static_cast<int>(item.place.h)};
  SDL_FRect place{item.place.x, item.place.y, static_cast<float>(key.w), static_cast<float>(key.h)};
  if (plain) clipToOutput(&key, &place);
  if (SDL_Texture* copy = scaled_.find(key, frame_)) list_.drawScaled(copy, place);
}

IntSize SceneRenderer::uprightSize(const Matrix& m, const Bounds& box) {
  if (m.b != 0 || m.c != 0 || m.a <= 0 || m.d <= 0) return {};
  const double w = box.width() * m.a, h = box.height() * m.d;
  // Whole pixels but for rounding, as a copy is placed (see copy_placement.cpp).
  const double rw = std::round(w), rh = std::round(h);
  if (std::fabs(w - rw) >= 1e-3 || std::fabs(h - rh) >= 1e-3) return {};
  return {static_cast<int>(rw), static_cast<int>(rh)};
}

void SceneRenderer::pictureDrawn(const std::string& path) {
  if (list_.items().empty()) return;
  const DrawItem& item = list_.items().back();
  // Upright at whole pixels, not yet from a copy (whose place may be only a part of it).
  if (item.object != current_ || item.way != DrawWay::Copy || item.scaled ||
      item.place.w != std::floor(item.place.w) || item.place.h != std::floor(item.place.h))
    return;
  pictures_.drawnAt(path, {static_cast<int>(item.place.w), static_cast<int>(item.place.h)}, frame_);
}

void SceneRenderer::clipToOutput(ScaledKey* key, SDL_FRect* place) const {
  // Only a picture whose copy alone would take a small screen's whole budget: one that fits
  // keeps its whole copy, drawn exactly as it always was.
  if (outputW_ <= 0 || outputH_ <= 0 ||
      static_cast<long>(key->w) * key->h <= ScaledPictures::kMostPixels)
    return;
  SDL_Rect source = key->source;
  SDL_FRect part = *place;
  if (!cutToWholeTexels(source, part, outputW_, outputH_)) return;
  key->source = source;
  key->w = static_cast<int>(part.w);
  key->h = static_cast<int>(part.h);
  *place = {part.x, part.y, static_cast<float>(key->w), static_cast<float>(key->h)};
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
  endPicture({{0, 0, entry->size.w, entry->size.h}, entry->size});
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
    if (SDL_Surface* surface = fonts_.render(style, text.text(), &entry.awaitsFace)) {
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

template <class Drop>
void SceneRenderer::dropTexts(Drop drop) {
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (drop(it->second)) {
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

void SceneRenderer::forgetTextsAwaitingFaces() {
  dropTexts([](const TextEntry& e) { return e.awaitsFace; });
}

void SceneRenderer::dropIdleTexts() {
  if (texts_.size() < kTextCacheSoftLimit) return;
  dropTexts([this](const TextEntry& e) { return frame_ - e.lastUsed > kTextIdleFrames; });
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

namespace {

void tint(SDL_Texture* texture, SDL_Color colour) {
  SDL_SetTextureColorMod(texture, colour.r, colour.g, colour.b);
  SDL_SetTextureAlphaMod(texture, colour.a);
}

bool opaque(SDL_Texture* texture) {
  Uint32 format = 0;
  return SDL_QueryTexture(texture, &format, nullptr, nullptr, nullptr) == 0 &&
         !SDL_ISPIXELFORMAT_ALPHA(format);
}

}  // namespace

void SceneRenderer::SdlSink::fill(const SDL_FRect& area, SDL_Color colour) {
  SDL_SetRenderDrawColor(renderer_, colour.r, colour.g, colour.b, colour.a);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_RenderFillRectF(renderer_, &area);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void SceneRenderer::SdlSink::clipTo(const SDL_Rect& area) {
  SDL_RenderSetClipRect(renderer_, &area);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);  // for plain colour
}

void SceneRenderer::SdlSink::copy(SDL_Texture* texture, const SDL_Rect& source,
                                  const SDL_FRect& place, SDL_Color colour) {
  tint(texture, colour);
  // A picture without alpha shown whole is copied, not blended: the software renderer would
  // blend it pixel by pixel through its generic blitter, each pixel opaque.
  SDL_SetTextureBlendMode(
      texture, colour.a == 255 && opaque(texture) ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_Rect from = source;
  SDL_FRect to = place;
  if (frameW_ > 0 && !cutToFrame(from, to, frameW_, frameH_)) return;
  SDL_RenderCopyF(renderer_, texture, &from, &to);
}

void SceneRenderer::SdlSink::copyTurned(SDL_Texture* texture, const SDL_Rect& source,
                                        const SDL_FRect& place, double angle, SDL_RendererFlip flip,
                                        SDL_Color colour) {
  tint(texture, colour);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);  // its corners are left empty
  // The picture SDL turns it into is made and freed as the call is carried out: now, so that
  // its block is kept for the next turned copy.
  BlockReuse::Keeping keeping;
  SDL_RenderCopyExF(renderer_, texture, &source, &place, angle, nullptr, flip);
  SDL_RenderFlush(renderer_);
}

bool SceneRenderer::SdlSink::shift(const SDL_Rect& area, SDL_Point by) {
  const SDL_Rect to{area.x + by.x, area.y + by.y, area.w, area.h};
  // The frame's pixels blitted onto themselves, unblended: SDL's plain blit copies row by row
  // in the direction that overlapping areas need.
  if (SDL_Texture* target = SDL_GetRenderTarget(renderer_)) {
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_GetTextureBlendMode(target, &mode);
    SDL_SetTextureBlendMode(target, SDL_BLENDMODE_NONE);
    tint(target, {255, 255, 255, 255});
    bool moved = SDL_RenderCopy(renderer_, target, &area, &to) == 0;
    SDL_SetTextureBlendMode(target, mode);
    return moved;
  }
  // A window's software renderer draws straight into the window's surface.
  SDL_Window* window = SDL_RenderGetWindow(renderer_);
  SDL_Surface* frame = window ? SDL_GetWindowSurface(window) : nullptr;
  if (!frame || SDL_RenderFlush(renderer_) != 0) return false;
  // The surface still holds the clip of the renderer's last repaint, which the renderer sets
  // only as it draws: the blit goes past it.
  SDL_Rect clip{};
  SDL_GetClipRect(frame, &clip);
  SDL_SetClipRect(frame, nullptr);
  SDL_BlendMode mode = SDL_BLENDMODE_NONE;
  SDL_GetSurfaceBlendMode(frame, &mode);
  SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
  SDL_Rect into = to;
  bool moved = SDL_BlitSurface(frame, &area, frame, &into) == 0;
  SDL_SetSurfaceBlendMode(frame, mode);
  SDL_SetClipRect(frame, &clip);
  return moved;
}

void SceneRenderer::SdlSink::unclip() {
  SDL_RenderSetClipRect(renderer_, nullptr);
}

void SceneRenderer::SdlSink::submit(SDL_Texture* texture, const Mesh& mesh) {
  if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);  // a copy may have unset it
  SDL_RenderGeometry(renderer_, texture, mesh.vertices.data(),
                     static_cast<int>(mesh.vertices.size()), mesh.indices.data(),
                     static_cast<int>(mesh.indices.size()));
}

}  // namespace kiln
