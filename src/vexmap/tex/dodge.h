// Frame list and placement map of the car sheet, "images/vexmap/dodge.png".
#pragma once

#include "kiln/sheet/frame_list.h"
#include "vexmap/tex/placement_map.h"

namespace vexmap::tex::dodge {

kiln::FrameList getSpriteSheetData();
// The car: roof and bonnet behind the body, the six lamps over it, hidden.
const cPlacementMap& placementMap();

}  // namespace vexmap::tex::dodge
