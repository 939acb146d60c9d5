// Placement maps: which parts of a sheet make up a composite picture, under which names, where
// each part's bottom-left corner sits in the composite and whether it starts hidden. The order
// of the entries is the drawing order: each part is drawn above the parts listed before it.
#pragma once

#include <string>
#include <vector>

namespace vexmap {

struct cPartPlacement {
  std::string sprite;  // the frame to draw, a name of the sheet's frame list
  std::string name;    // the part's name in the composite
  double x = 0;        // bottom-left corner in the composite's coordinates (y down)
  double y = 0;
  bool hidden = false;
};

using cPlacementMap = std::vector<cPartPlacement>;

}  // namespace vexmap
