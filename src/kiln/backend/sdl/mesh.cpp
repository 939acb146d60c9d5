/*
 * Builds the triangles for textured quads, rectangles, borders and thick lines and appends them to
 * a Mesh. Shapes are worked out in object coordinates and their vertices then go through the
 * matrix, so rotation and skew need no special case, and widths and radii scale with the object.
 * roundedOutline is the base of both rounded shapes: addFilledRect fans it round a centre point,
 * addRectStroke joins two of them into a ring. Indices count from the mesh's first vertex, so
 * several shapes can share one mesh.
 */
#include "kiln/backend/sdl/mesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kiln {
namespace {

SDL_Vertex vertex(const Matrix& m, Point p, SDL_Color c, float u = 0, float v = 0) {
  Point o = m.apply(p);
  return SDL_Vertex{{static_cast<float>(o.x), static_cast<float>(o.y)}, c, {u, v}};
}

int pushVertex(Mesh& mesh, SDL_Vertex v) {
  mesh.vertices.push_back(v);
  return static_cast<int>(mesh.vertices.size() - 1);
}

void pushQuadIndices(Mesh& mesh, int a, int b, int c, int d) {
  // a b / d c, clockwise: two triangles a-b-c and a-c-d.
  mesh.indices.insert(mesh.indices.end(), {a, b, c, a, c, d});
}

// A negative amount shrinks the box, possibly past nothing, so addRectStroke tests the result with
// empty().
Bounds grown(const Bounds& b, double by) {
  return {b.xMin - by, b.yMin - by, b.xMax + by, b.yMax + by};
}

}  // namespace

SDL_Color toColor(const Colour& c, double alpha) {
  auto byte = [](double v) {
    // Clamped before the cast, which would wrap: 1.2 gives 255, and 0.5 gives 127.5, rounded to
    // 128.
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
  };
  return SDL_Color{byte(c.r), byte(c.g), byte(c.b), byte(c.a * alpha)};
}

double matrixScale(const Matrix& m) {
  // The determinant is the factor for areas, so its root is a mean factor for lengths: scaling by
  // 2 and 8 gives 4. A mirroring matrix has a negative one, hence fabs.
  return std::sqrt(std::fabs(m.determinant()));
}

void addTexturedQuad(Mesh& mesh, const Matrix& m, const Bounds& box, const TextureArea& area,
                     SDL_Color colour) {
  if (box.empty() || area.textureSize.w <= 0 || area.textureSize.h <= 0) return;
  const IntRect& r = area.rect;
  double tw = area.textureSize.w, th = area.textureSize.h;
  // Texture coordinates of the picture's corners: top-left, top-right, bottom-right,
  // bottom-left. A picture stored turned clockwise has its top-left at the area's top-right.
  float l = static_cast<float>(r.x / tw), t = static_cast<float>(r.y / th);
  // The rectangle's w and h are the picture's own: one of 30 by 10 stored turned takes up 10 by 30
  // in the texture.
  float rw = static_cast<float>((area.turned ? r.h : r.w) / tw);
  float rh = static_cast<float>((area.turned ? r.w : r.h) / th);
  float u[4], v[4];
  if (!area.turned) {
    u[0] = l, v[0] = t, u[1] = l + rw, v[1] = t, u[2] = l + rw, v[2] = t + rh, u[3] = l,
    v[3] = t + rh;
  } else {
    // For that picture at 0,0 in a 100 by 100 texture the corners sample (0.1, 0), (0.1, 0.3), (0,
    // 0.3) and (0, 0): the picture's top edge runs down the area's right side.
    u[0] = l + rw, v[0] = t, u[1] = l + rw, v[1] = t + rh, u[2] = l, v[2] = t + rh, u[3] = l,
    v[3] = t;
  }
  Point corners[4] = {
      {box.xMin, box.yMin}, {box.xMax, box.yMin}, {box.xMax, box.yMax}, {box.xMin, box.yMax}};
  int first = static_cast<int>(mesh.vertices.size());
  for (int i = 0; i < 4; ++i) mesh.vertices.push_back(vertex(m, corners[i], colour, u[i], v[i]));
  pushQuadIndices(mesh, first, first + 1, first + 2, first + 3);
}

void addQuad(Mesh& mesh, const Matrix& m, const Bounds& box, SDL_Color colour) {
  if (box.empty()) return;
  int a = pushVertex(mesh, vertex(m, {box.xMin, box.yMin}, colour));
  int b = pushVertex(mesh, vertex(m, {box.xMax, box.yMin}, colour));
  int c = pushVertex(mesh, vertex(m, {box.xMax, box.yMax}, colour));
  int d = pushVertex(mesh, vertex(m, {box.xMin, box.yMax}, colour));
  pushQuadIndices(mesh, a, b, c, d);
}

int cornerSegments(double radiusInPixels) {
  if (radiusInPixels <= 0) return 1;
  // About one segment for two pixels of radius: 5 gives 3, while 1 is raised to 2 and 100 is held
  // at 16.
  return std::clamp(static_cast<int>(std::ceil(radiusInPixels / 2.0)), 2, 16);
}

std::vector<Point> roundedOutline(const Bounds& box, double radius, int segmentsPerCorner) {
  std::vector<Point> out;
  if (box.empty()) return out;
  // At most half the shorter side, or the arcs would cross: a 40 by 10 box with radius 8 gets 5.
  double r = std::clamp(radius, 0.0, std::min(box.width(), box.height()) / 2);
  int n = std::max(1, segmentsPerCorner);
  // Corner centres and the angle each corner's arc starts at (y down: angles run clockwise).
  struct Corner {
    double cx, cy, start;
  };
  const double pi = std::numbers::pi;
  Corner corners[4] = {{box.xMin + r, box.yMin + r, pi},
                       {box.xMax - r, box.yMin + r, 1.5 * pi},
                       {box.xMax - r, box.yMax - r, 0},
                       {box.xMin + r, box.yMax - r, 0.5 * pi}};
  out.reserve(static_cast<std::size_t>(4 * (n + 1)));
  for (const auto& c : corners)
    for (int i = 0; i <= n; ++i) {
      // Both ends of the arc are included. With n = 2 the top-left corner has points at 180, 225
      // and 270 degrees, and the outline 12 in all. Radius 0 puts a corner's points in one place
      // but keeps their number.
      double a = c.start + (pi / 2) * i / n;
      out.push_back({c.cx + r * std::cos(a), c.cy + r * std::sin(a)});
    }
  return out;
}

void addFilledRect(Mesh& mesh, const Matrix& m, const Bounds& box, double radius, SDL_Color colour,
                   int segments) {
  if (box.empty() || colour.a == 0) return;
  if (radius <= 0) return addQuad(mesh, m, box, colour);
  auto outline = roundedOutline(box, radius, segments);
  // A fan from the centre covers the shape without gaps or overlaps because the outline is convex;
  // the modulo below closes it from the last point to the first.
  int centre = pushVertex(mesh, vertex(m, box.centre(), colour));
  int first = static_cast<int>(mesh.vertices.size());
  for (auto p : outline) mesh.vertices.push_back(vertex(m, p, colour));
  int n = static_cast<int>(outline.size());
  for (int i = 0; i < n; ++i)
    mesh.indices.insert(mesh.indices.end(), {centre, first + i, first + (i + 1) % n});
}

void addRectStroke(Mesh& mesh, const Matrix& m, const Bounds& box, double radius, double width,
                   SDL_Color colour, int segments) {
  if (box.empty() || width <= 0 || colour.a == 0) return;
  double half = width / 2;
  Bounds inner = grown(box, -half);
  // No hole is left: a 10 by 10 box with a border of 12 is drawn as one filled box of 22 by 22.
  if (inner.empty())
    return addFilledRect(mesh, m, grown(box, half), radius + half, colour, segments);
  // Radius 8 and width 4 give 10 outside and 6 inside, with the same arc centres, so the border is
  // equally wide round the corner. A square corner stays square outside.
  auto outer = roundedOutline(grown(box, half), radius > 0 ? radius + half : 0, segments);
  auto in = roundedOutline(inner, std::max(0.0, radius - half), segments);
  int n = static_cast<int>(outer.size());
  int first = static_cast<int>(mesh.vertices.size());
  for (int i = 0; i < n; ++i) {
    // Outer and inner points alternate, so pair i sits at first + 2i and first + 2i + 1, as the
    // index loop expects. Both outlines need the same segment count for this.
    mesh.vertices.push_back(vertex(m, outer[static_cast<std::size_t>(i)], colour));
    mesh.vertices.push_back(vertex(m, in[static_cast<std::size_t>(i)], colour));
  }
  for (int i = 0; i < n; ++i) {
    int o0 = first + 2 * i, i0 = o0 + 1;
    int o1 = first + 2 * ((i + 1) % n), i1 = o1 + 1;
    pushQuadIndices(mesh, o0, o1, i1, i0);
  }
}

void addPolyline(Mesh& mesh, const Matrix& m, const std::vector<Point>& points, double width,
                 SDL_Color colour) {
  if (points.size() < 2 || width <= 0 || colour.a == 0) return;
  double half = width / 2;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    Point a = points[i], b = points[i + 1];
    double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    // Two equal points have no direction and would divide by zero, so that segment is left out.
    if (len <= 0) continue;
    // Each segment is a box along it, stretched by half the width at both ends so that
    // consecutive segments overlap at their joint.
    double ux = dx / len, uy = dy / len, nx = -uy * half, ny = ux * half;
    double ex = ux * half, ey = uy * half;
    int v0 = pushVertex(mesh, vertex(m, {a.x - ex + nx, a.y - ey + ny}, colour));
    int v1 = pushVertex(mesh, vertex(m, {b.x + ex + nx, b.y + ey + ny}, colour));
    int v2 = pushVertex(mesh, vertex(m, {b.x + ex - nx, b.y + ey - ny}, colour));
    int v3 = pushVertex(mesh, vertex(m, {a.x - ex - nx, a.y - ey - ny}, colour));
    pushQuadIndices(mesh, v0, v1, v2, v3);
  }
}

}  // namespace kiln
