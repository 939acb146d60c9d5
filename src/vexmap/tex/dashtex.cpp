#include "vexmap/tex/dashtex.h"

namespace vexmap::tex::dashtex {

kiln::FrameList getSpriteSheetData() {
  using kiln::untrimmedFrame;
  return {{
      untrimmedFrame("dash.png", {0, 310, 607, 147}),
      untrimmedFrame("steering.png", {0, 0, 311, 310}),
  }};
}

const cPlacementMap& placementMap() {
  // The wheel reaches 148 units below the dashboard's bottom edge and 28 beyond its left edge.
  static const cPlacementMap map = {
      {.sprite = "dash.png", .name = "dash", .x = 0, .y = 0},
      {.sprite = "steering.png", .name = "wheel", .x = -28, .y = 148},
  };
  return map;
}

}  // namespace vexmap::tex::dashtex
