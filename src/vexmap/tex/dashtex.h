// Frame list and placement map of the dashboard sheet, "images/vexmap/dashtex.png".
#pragma once

#include "kiln/sheet/frame_list.h"
#include "vexmap/tex/placement_map.h"

namespace vexmap::tex::dashtex {

kiln::FrameList getSpriteSheetData();
// The dashboard with its steering wheel drawn over it.
const cPlacementMap& placementMap();

}  // namespace vexmap::tex::dashtex
