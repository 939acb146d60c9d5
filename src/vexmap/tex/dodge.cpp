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

}  // namespace vexmap::tex::dodge
