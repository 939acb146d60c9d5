#include "kiln/backend/sdl/draw_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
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

// The whole pixels by which `to` lies from `from` where the renderer takes both alike: the
// float moved exactly, so that every difference and comparison it makes of it is the same,
// and its pixel (truncated, as the software renderer takes it) moved by as much.
std::optional<int> wholeOffset(float from, float to) {
  const float d = to - from;
  if (!(std::fabs(d) < 1e6f) || d != std::round(d) || from + d != to) return std::nullopt;
  const int by = static_cast<int>(d);
  if (static_cast<int>(to) - static_cast<int>(from) != by) return std::nullopt;
  return by;
}

// Whether `a` of `after` draws the very pixels of `b` of `before`, moved by whole pixels: by
// how many then.
std::optional<SDL_Point> movedBy(const DrawList& before, const DrawItem& b, const DrawList& after,
                                 const DrawItem& a) {
  if (a.texture != b.texture || a.scaled != b.scaled || a.way != b.way ||
      a.vertexCount != b.vertexCount || a.indexCount != b.indexCount || a.angle != b.angle ||
      a.flip != b.flip || !SDL_RectEquals(&a.source, &b.source) || a.place.w != b.place.w ||
      a.place.h != b.place.h)
    return std::nullopt;
  const int* ia = after.mesh().indices.data() + a.firstIndex;
  const int* ib = before.mesh().indices.data() + b.firstIndex;
  for (std::size_t i = 0; i < a.indexCount; ++i)
    if (ia[i] - static_cast<int>(a.firstVertex) != ib[i] - static_cast<int>(b.firstVertex))
      return std::nullopt;
  // Every vertex and the copy's place move by one offset; nothing else of them changes.
  std::optional<int> dx, dy;
  auto take = [](std::optional<int>& axis, float from, float to) {
    std::optional<int> d = wholeOffset(from, to);
    if (!d || (axis && *axis != *d)) return false;
    axis = d;
    return true;
  };
  const SDL_Vertex* va = after.mesh().vertices.data() + a.firstVertex;
  const SDL_Vertex* vb = before.mesh().vertices.data() + b.firstVertex;
  for (std::size_t i = 0; i < a.vertexCount; ++i) {
    if (std::memcmp(&va[i].color, &vb[i].color, sizeof va[i].color) != 0 ||
        std::memcmp(&va[i].tex_coord, &vb[i].tex_coord, sizeof va[i].tex_coord) != 0 ||
        !take(dx, vb[i].position.x, va[i].position.x) ||
        !take(dy, vb[i].position.y, va[i].position.y))
      return std::nullopt;
  }
  if (a.way != DrawWay::Triangles &&
      (!take(dx, b.place.x, a.place.x) || !take(dy, b.place.y, a.place.y)))
    return std::nullopt;
  if (!dx || !dy) return std::nullopt;
  return SDL_Point{*dx, *dy};
}

SDL_Rect movedRect(const SDL_Rect& r, SDL_Point by) {
  return {r.x + by.x, r.y + by.y, r.w, r.h};
}

SDL_Rect meet(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect out{};
  return SDL_IntersectRect(&a, &b, &out) ? out : SDL_Rect{};
}

long areaOf(const SDL_Rect& r) {
  return r.w > 0 && r.h > 0 ? static_cast<long>(r.w) * r.h : 0;
}

// Adds the parts of `r` outside `hole`: above, below, left and right of it.
void addOutside(std::vector<SDL_Rect>& out, const SDL_Rect& r, const SDL_Rect& hole) {
  SDL_Rect in = meet(r, hole);
  if (areaOf(in) == 0) {
    if (r.w > 0 && r.h > 0) out.push_back(r);
    return;
  }
  auto add = [&out](SDL_Rect part) {
    if (part.w > 0 && part.h > 0) out.push_back(part);
  };
  add({r.x, r.y, r.w, in.y - r.y});
  add({r.x, in.y + in.h, r.w, r.y + r.h - in.y - in.h});
  add({r.x, in.y, in.x - r.x, in.h});
  add({in.x + in.w, in.y, r.x + r.w - in.x - in.w, in.h});
}

// The pixels that a plain upright fill of one colour colours alike, a pixel in from its edges
// (the rasteriser's rounding): empty for anything else.
SDL_Rect plainInterior(const DrawList& list, const DrawItem& item) {
  if (item.texture || item.way != DrawWay::Triangles || item.vertexCount != 4 ||
      item.indexCount != 6)
    return {};
  const SDL_Vertex* v = list.mesh().vertices.data() + item.firstVertex;
  float x0 = v[0].position.x, y0 = v[0].position.y, x1 = x0, y1 = y0;
  for (int i = 1; i < 4; ++i) {
    if (std::memcmp(&v[i].color, &v[0].color, sizeof v[0].color) != 0) return {};
    x0 = std::min(x0, v[i].position.x), x1 = std::max(x1, v[i].position.x);
    y0 = std::min(y0, v[i].position.y), y1 = std::max(y1, v[i].position.y);
  }
  for (int i = 0; i < 4; ++i) {
    float x = v[i].position.x, y = v[i].position.y;
    if ((x != x0 && x != x1) || (y != y0 && y != y1)) return {};
  }
  auto px = [](float f) { return static_cast<int>(std::clamp(f, -1e6f, 1e6f)); };
  int l = px(std::ceil(x0)) + 1, t = px(std::ceil(y0)) + 1;
  int r = px(std::floor(x1)) - 1, b = px(std::floor(y1)) - 1;
  return r > l && b > t ? SDL_Rect{l, t, r - l, b - t} : SDL_Rect{};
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

FrameShift shiftedDamage(const DrawList& before, const DrawList& after, const SDL_Rect& clip) {
  const std::vector<DrawItem>& old = before.items();
  const std::vector<DrawItem>& now = after.items();
  std::unordered_map<const DisplayObject*, std::size_t> was;
  was.reserve(old.size());
  for (std::size_t i = 0; i < old.size(); ++i) was[old[i].object] = i;

  // Each item's place in the frame before, and how it moved. A list moves as one: the offset
  // that most items share is its own.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> match(now.size(), kNone);
  std::vector<std::optional<SDL_Point>> moved(now.size());
  std::vector<std::pair<SDL_Point, int>> offsets;
  std::size_t latestBefore = 0;
  bool any = false;
  for (std::size_t i = 0; i < now.size(); ++i) {
    auto it = was.find(now[i].object);
    if (it == was.end()) continue;
    // Pixels moved keep their order: a frame whose drawing order changed is drawn as ever.
    if (any && it->second < latestBefore) return {};
    latestBefore = std::max(latestBefore, it->second);
    any = true;
    match[i] = it->second;
    if (after.sameDrawing(now[i], before, old[it->second])) continue;
    moved[i] = movedBy(before, old[it->second], after, now[i]);
    if (!moved[i]) continue;
    auto same = [&](const auto& o) { return o.first.x == moved[i]->x && o.first.y == moved[i]->y; };
    auto counted = std::find_if(offsets.begin(), offsets.end(), same);
    if (counted == offsets.end()) {
      offsets.push_back({*moved[i], 1});
    } else {
      ++counted->second;
    }
  }
  if (offsets.empty()) return {};
  const SDL_Point by =
      std::max_element(offsets.begin(), offsets.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
      })->first;

  // The group, and where its pixels land: inside the clip, from pixels inside it.
  std::vector<bool> inGroup(now.size(), false), wasInGroup(old.size(), false), kept(old.size());
  SDL_Rect group{};
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (match[i] != kNone) kept[match[i]] = true;
    if (!moved[i] || moved[i]->x != by.x || moved[i]->y != by.y) continue;
    inGroup[i] = wasInGroup[match[i]] = true;
    group = areaOf(group) == 0 ? now[i].bounds : joined(group, now[i].bounds);
  }
  const SDL_Rect to = meet(group, meet(clip, movedRect(clip, by)));
  if (areaOf(to) == 0) return {};

  FrameShift shift;
  std::vector<SDL_Rect>& repaint = shift.repaint;
  // What else changed, as in any frame.
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (inGroup[i]) continue;
    if (match[i] == kNone) {
      add(repaint, now[i].bounds);
    } else if (!after.sameDrawing(now[i], before, old[match[i]])) {
      add(repaint, old[match[i]].bounds);
      add(repaint, now[i].bounds);
    }
  }
  for (std::size_t j = 0; j < old.size(); ++j)
    if (!kept[j]) add(repaint, old[j].bounds);
  // The group's pixels that no shifted pixel brings: where it enters, and where it was and no
  // longer is.
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (!inGroup[i]) continue;
    addOutside(repaint, now[i].bounds, to);
    addOutside(repaint, old[match[i]].bounds, to);
  }
  // Whatever is not of the group and lies where its pixels land, now or (a shift away) in the
  // frame before, would stand moved with them: except inside a plain fill, which looks alike
  // a shift away.
  auto keepsPlace = [&](const DrawList& list, const DrawItem& item, SDL_Point at) {
    SDL_Rect hit = meet(movedRect(item.bounds, at), to);
    if (areaOf(hit) == 0) return;
    SDL_Rect inside = plainInterior(list, item);
    addOutside(repaint, hit, meet(inside, movedRect(inside, by)));
  };
  for (std::size_t i = 0; i < now.size(); ++i)
    if (!inGroup[i]) keepsPlace(after, now[i], {0, 0});
  for (std::size_t j = 0; j < old.size(); ++j)
    if (!wasInGroup[j]) keepsPlace(before, old[j], by);

  // Worth it only where it leaves most of the pixels it moves alone.
  long redrawn = 0;
  for (const SDL_Rect& r : repaint) redrawn += areaOf(meet(r, to));
  if (redrawn * 2 > areaOf(to)) return {};
  shift.by = by;
  shift.area = movedRect(to, {-by.x, -by.y});
  return shift;
}

namespace {

// Joins overlapping rectangles until none overlap: joining two may make the result overlap a
// third.
void joinOverlapping(std::vector<SDL_Rect>& out) {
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
}

}  // namespace

std::vector<SDL_Rect> coverDamage(std::vector<SDL_Rect> rects, int outputW, int outputH) {
  const SDL_Rect output{0, 0, outputW, outputH};
  std::vector<SDL_Rect> out;
  for (const SDL_Rect& r : rects) {
    SDL_Rect inside{};
    if (SDL_IntersectRect(&r, &output, &inside)) out.push_back(inside);
  }
  joinOverlapping(out);
  // Past the limit, the two whose join covers the fewest pixels besides their own are joined,
  // until the limit holds: things moving apart (signs tumbling across a screen) each keep a
  // rectangle of their own rather than one across them all.
  while (out.size() > kMostRects) {
    std::size_t bestI = 0, bestJ = 1;
    long bestExtra = -1;
    for (std::size_t i = 0; i < out.size(); ++i)
      for (std::size_t j = i + 1; j < out.size(); ++j) {
        long extra = areaOf(joined(out[i], out[j])) - areaOf(out[i]) - areaOf(out[j]);
        if (bestExtra < 0 || extra < bestExtra) bestExtra = extra, bestI = i, bestJ = j;
      }
    out[bestI] = joined(out[bestI], out[bestJ]);
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(bestJ));
    joinOverlapping(out);
  }
  return out;
}

bool repaintsCheaperThanWhole(const std::vector<SDL_Rect>& rects,
                              const std::vector<DrawItem>& items, int outputW, int outputH) {
  const SDL_Rect output{0, 0, outputW, outputH};
  long piecemeal = 0, whole = areaOf(output);
  for (const SDL_Rect& r : rects) piecemeal += areaOf(meet(r, output)) + kRectCost;
  for (const DrawItem& item : items) {
    if (item.way != DrawWay::CopyTurned || !SDL_HasIntersection(&item.bounds, &output)) continue;
    const long turning = 2 * areaOf(item.bounds);
    whole += turning;
    for (const SDL_Rect& r : rects)
      if (SDL_HasIntersection(&item.bounds, &r)) piecemeal += turning;
  }
  return piecemeal < whole;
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
