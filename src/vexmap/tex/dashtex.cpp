#include "vexmap/tex/dashtex.h"

namespace vexmap::tex::dashtex {

kiln::FrameList getSpriteSheetData() {
  using kiln::untrimmedFrame;
  return {{
      untrimmedFrame("dash.png", {0, 310, 607, 147}),
      untrimmedFrame("steering.png", {0, 0, 311, 310}),
  }};
}

}  // namespace vexmap::tex::dashtex
