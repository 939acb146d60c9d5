#include "kiln/backend/sdl/draw_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace kiln {
namespace {

// The pixels a set of vertices can touch: a pixel of margin holds the rasterisers' rounding
// and the filtering at the edges.
SDL_Rect pixelBounds(const SDL_Vertex* v, std::size_t count) {
  if (count == 0) return {};
  float x0 = v[0].position.x, y0 = v[0].position.y, x1 = x0, y1 = y0;
  for (std::size_t i = 1; i < count; ++i) {
    x0 = std::min(x0, v[i].position.x);
    x1 = std::max(x1, v[i].position.x);
    y0 = std::min(y0, v[i].position.y);
    y1 = std::max(y1, v[i].position.y);
  }
  // Far off-screen geometry is clamped before the conversion to int.
  auto px = [](float f) { return static_cast<int>(std::clamp(f, -1e6f, 1e6f)); };
  int l = px(std::floor(x0)) - 1, t = px(std::floor(y0)) - 1;
  int r = px(std::ceil(x1)) + 1, b = px(std::ceil(y1)) + 1;
  return {l, t, r - l, b - t};
}

SDL_Rect grown(const SDL_Rect& r, int by) {
  return {r.x - by, r.y - by, r.w + 2 * by, r.h + 2 * by};
}

bool overlaps(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

SDL_Rect joined(const SDL_Rect& a, const SDL_Rect& b) {
  int l = std::min(a.x, b.x), t = std::min(a.y, b.y);
  int r = std::max(a.x + a.w, b.x + b.w), bottom = std::max(a.y + a.h, b.y + b.h);
  return {l, t, r - l, bottom - t};
}

bool contains(const SDL_Rect& outer, const SDL_Rect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

// Four corners on two distinct x and two distinct y, spanning other than `source` pixels.
bool isStretchedUpright(const SDL_Vertex* v, SDL_Point source) {
  float x0 = v[0].position.x, y0 = v[0].position.y, x1 = x0, y1 = y0;
  for (int i = 1; i < 4; ++i) {
    x0 = std::min(x0, v[i].position.x), x1 = std::max(x1, v[i].position.x);
    y0 = std::min(y0, v[i].position.y), y1 = std::max(y1, v[i].position.y);
  }
  for (int i = 0; i < 4; ++i) {
    float x = v[i].position.x, y = v[i].position.y;
    if ((x != x0 && x != x1) || (y != y0 && y != y1)) return false;  // turned: drawn as triangles
  }
  auto differs = [](float a, int b) { return std::fabs(a - static_cast<float>(b)) > 1e-3f; };
  return differs(x1 - x0, source.x) || differs(y1 - y0, source.y);
}

void add(std::vector<SDL_Rect>& out, const SDL_Rect& r) {
  if (r.w > 0 && r.h > 0) out.push_back(r);
}

}  // namespace

void DrawList::clear() {
  mesh_.clear();
  items_.clear();
  open_ = lastKept_ = false;
}

void DrawList::begin(const DisplayObject* object, SDL_Texture* texture, SDL_Point source) {
  if (open_) end();
  source_ = source;
  DrawItem item;
  item.object = object;
  item.texture = texture;
  item.firstVertex = mesh_.vertices.size();
  item.firstIndex = mesh_.indices.size();
  items_.push_back(item);
  open_ = true;
}

void DrawList::end() {
  if (!open_) return;
  open_ = false;
  lastKept_ = false;
  DrawItem& item = items_.back();
  item.vertexCount = mesh_.vertices.size() - item.firstVertex;
  item.indexCount = mesh_.indices.size() - item.firstIndex;
  if (item.indexCount == 0) {
    mesh_.vertices.resize(item.firstVertex);
    items_.pop_back();
    return;
  }
  const SDL_Vertex* v = mesh_.vertices.data() + item.firstVertex;
  item.bounds = pixelBounds(v, item.vertexCount);
  lastKept_ = true;
  item.stretched = item.texture && source_.x > 0 && item.vertexCount == 4 && item.indexCount == 6 &&
                   isStretchedUpright(v, source_);
}

void DrawList::drawAsCopy(const CopyPlacement& placement, const SDL_Rect& source) {
  if (open_ || !lastKept_ || placement.way == DrawWay::Triangles) return;
  DrawItem& item = items_.back();
  item.way = placement.way;
  item.source = source;
  item.place = placement.place;
  item.angle = placement.angle;
  item.flip = placement.flip;
  // A turned copy is turned whole and then placed at whole pixels: a pixel more each way.
  if (item.way == DrawWay::CopyTurned) item.bounds = grown(item.bounds, 1);
  item.stretched = item.stretched && item.way == DrawWay::Copy;
}

void DrawList::drawScaled(SDL_Texture* copy, const SDL_FRect& place) {
  if (open_ || !lastKept_) return;
  DrawItem& item = items_.back();
  item.scaled = copy;
  item.place = place;
  item.stretched = false;
}

bool DrawList::sameDrawing(const DrawItem& mine, const DrawList& other,
                           const DrawItem& theirs) const {
  if (mine.texture != theirs.texture || mine.scaled != theirs.scaled || mine.way != theirs.way ||
      mine.vertexCount != theirs.vertexCount || mine.indexCount != theirs.indexCount)
    return false;
  // A copy's own placement is what the renderer draws; its source follows from the vertices.
  if (mine.way != DrawWay::Triangles &&
      (std::memcmp(&mine.place, &theirs.place, sizeof mine.place) != 0 ||
       mine.angle != theirs.angle || mine.flip != theirs.flip ||
       !SDL_RectEquals(&mine.source, &theirs.source)))
    return false;
  // SDL_Vertex is floats and bytes without padding: equal bytes are equal vertices.
  if (std::memcmp(mesh_.vertices.data() + mine.firstVertex,
                  other.mesh_.vertices.data() + theirs.firstVertex,
                  mine.vertexCount * sizeof(SDL_Vertex)) != 0)
    return false;
  // Indices count from the start of the list: compare them from each item's first vertex.
  const int* a = mesh_.indices.data() + mine.firstIndex;
  const int* b = other.mesh_.indices.data() + theirs.firstIndex;
  auto da = static_cast<int>(mine.firstVertex), db = static_cast<int>(theirs.firstVertex);
  for (std::size_t i = 0; i < mine.indexCount; ++i)
    if (a[i] - da != b[i] - db) return false;
  return true;
}

std::vector<SDL_Rect> damageBetween(const DrawList& before, const DrawList& after) {
  std::unordered_map<const DisplayObject*, std::size_t> was;
  was.reserve(before.items().size());
  for (std::size_t i = 0; i < before.items().size(); ++i) was[before.items()[i].object] = i;
  std::vector<bool> kept(before.items().size(), false);
  std::vector<SDL_Rect> damage;
  // An object drawn now before one it was drawn after has changed places with it: of each
  // such pair, the later one is found below an earlier position seen already, and damaging it
  // covers where the two overlap.
  std::size_t latestBefore = 0;
  bool any = false;
  for (const DrawItem& item : after.items()) {
    auto it = was.find(item.object);
    if (it == was.end()) {
      add(damage, item.bounds);
      continue;
    }
    const DrawItem& old = before.items()[it->second];
    kept[it->second] = true;
    bool reordered = any && it->second < latestBefore;
    if (reordered || !after.sameDrawing(item, before, old)) {
      add(damage, old.bounds);
      add(damage, item.bounds);
    }
    latestBefore = std::max(latestBefore, it->second);
    any = true;
  }
  for (std::size_t i = 0; i < kept.size(); ++i)
    if (!kept[i]) add(damage, before.items()[i].bounds);
  return damage;
}

std::vector<SDL_Rect> coverDamage(std::vector<SDL_Rect> rects, int outputW, int outputH) {
  const SDL_Rect output{0, 0, outputW, outputH};
  std::vector<SDL_Rect> out;
  for (const SDL_Rect& r : rects) {
    SDL_Rect inside{};
    if (SDL_IntersectRect(&r, &output, &inside)) out.push_back(inside);
  }
  // Joining two overlapping rectangles may make the result overlap a third: go again until
  // none overlap.
  for (bool joinedAny = true; joinedAny;) {
    joinedAny = false;
    for (std::size_t i = 0; i < out.size(); ++i)
      for (std::size_t j = i + 1; j < out.size(); ++j)
        if (overlaps(out[i], out[j])) {
          out[i] = joined(out[i], out[j]);
          out.erase(out.begin() + static_cast<std::ptrdiff_t>(j));
          joinedAny = true;
          --j;
        }
  }
  if (out.size() > kMostRects) {
    SDL_Rect all = out.front();
    for (const SDL_Rect& r : out) all = joined(all, r);
    out.assign(1, all);
  }
  return out;
}

std::vector<SDL_Rect> growOverStretched(std::vector<SDL_Rect> rects,
                                        const std::vector<DrawItem>& items, int outputW,
                                        int outputH) {
  const SDL_Rect output{0, 0, outputW, outputH};
  for (bool grew = true; grew;) {
    grew = false;
    for (SDL_Rect& r : rects)
      for (const DrawItem& item : items) {
        // The output's edges clip a whole frame's drawing alike: only the part inside counts.
        SDL_Rect shown{};
        if (!item.stretched || !SDL_IntersectRect(&item.bounds, &output, &shown)) continue;
        if (overlaps(r, shown) && !contains(r, shown)) {
          r = joined(r, shown);
          grew = true;
        }
      }
    // Joined rectangles may reach into more stretched items: go again until none does.
    if (grew) rects = coverDamage(std::move(rects), outputW, outputH);
  }
  return rects;
}

}  // namespace kiln
