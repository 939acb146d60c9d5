// Triangles for every drawn thing: textured quads, filled and stroked (rounded) rectangles and
// thick lines, each through its full affine transform into output pixels.
#pragma once

#include <SDL.h>

#include <vector>

#include "kiln/display/display_object.h"
#include "kiln/display/geometry.h"
#include "kiln/sheet/frame_list.h"

namespace kiln {

struct Mesh {
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;

  void clear() {
    vertices.clear();
    indices.clear();
  }
  bool empty() const { return indices.empty(); }
};

// Where in a texture a quad samples, in texture pixels; `turned` for a picture stored turned a
// quarter clockwise (the rectangle is then h wide and w high in the texture).
struct TextureArea {
  IntRect rect;
  IntSize textureSize;
  bool turned = false;
};

SDL_Color toColor(const Colour& c, double alpha);

// A quad over `box` (object coordinates) showing `area` of a texture.
void addTexturedQuad(Mesh& mesh, const Matrix& m, const Bounds& box, const TextureArea& area,
                     SDL_Color colour);
// A plain coloured quad.
void addQuad(Mesh& mesh, const Matrix& m, const Bounds& box, SDL_Color colour);

// The outline of a box with rounded corners, clockwise from the top-left corner's start; the
// same number of points for any radius, so two outlines can be joined into a ring.
std::vector<Point> roundedOutline(const Bounds& box, double radius, int segmentsPerCorner);
int cornerSegments(double radiusInPixels);

// A filled rectangle with an optional rounded corner radius.
void addFilledRect(Mesh& mesh, const Matrix& m, const Bounds& box, double radius, SDL_Color colour,
                   int segments);
// A border of `width` centred on the rectangle's edge.
void addRectStroke(Mesh& mesh, const Matrix& m, const Bounds& box, double radius, double width,
                   SDL_Color colour, int segments);
// A polyline of `width` through the points (object coordinates).
void addPolyline(Mesh& mesh, const Matrix& m, const std::vector<Point>& points, double width,
                 SDL_Color colour);

// How much an object's transform enlarges lengths (for choosing curve detail).
double matrixScale(const Matrix& m);

}  // namespace kiln
