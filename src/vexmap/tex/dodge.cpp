#include "vexmap/tex/dodge.h"

namespace vexmap::tex::dodge {

kiln::FrameList getSpriteSheetData() {
  using kiln::untrimmedFrame;
  // The right main-beam lamp reuses the right dipped lamp's picture.
  return {{
      untrimmedFrame("bonnet.png", {0, 298, 447, 81}),
      untrimmedFrame("dodge.png", {0, 54, 600, 244}),
      untrimmedFrame("l_hl.png", {525, 0, 57, 53}),
      untrimmedFrame("l_hl_main.png", {469, 0, 56, 53}),
      untrimmedFrame("l_ind.png", {429, 0, 40, 35}),
      untrimmedFrame("r_hl.png", {371, 0, 58, 54}),
      untrimmedFrame("r_hl_main.png", {371, 0, 58, 54}),
      untrimmedFrame("r_ind.png", {332, 0, 39, 34}),
      untrimmedFrame("roof.png", {0, 0, 332, 39}),
  }};
}

const cPlacementMap& placementMap() {
  // The roof and the bonnet come first so that the body hides their lower edges: an opening
  // bonnet rises from behind the body's top edge.
  static const cPlacementMap map = {
      {.sprite = "roof.png", .name = "roof", .x = 132, .y = -242},
      {.sprite = "bonnet.png", .name = "bonnet", .x = 76, .y = -178},
      {.sprite = "dodge.png", .name = "dodge", .x = 0, .y = 0},
      {.sprite = "l_ind.png", .name = "l_ind", .x = 74, .y = -90, .hidden = true},
      {.sprite = "r_ind.png", .name = "r_ind", .x = 488, .y = -92, .hidden = true},
      {.sprite = "l_hl.png", .name = "l_dip", .x = 76, .y = -172, .hidden = true},
      {.sprite = "r_hl.png", .name = "r_dip", .x = 466, .y = -172, .hidden = true},
      {.sprite = "l_hl_main.png", .name = "l_main", .x = 16, .y = -172, .hidden = true},
      {.sprite = "r_hl_main.png", .name = "r_main", .x = 526, .y = -172, .hidden = true},
  };
  return map;
}

}  // namespace vexmap::tex::dodge
