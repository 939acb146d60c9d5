// Frame list of the dashboard sheet, "images/vexmap/dashtex.png".
#pragma once

#include "kiln/sheet/frame_list.h"

namespace vexmap::tex::dashtex {

kiln::FrameList getSpriteSheetData();

}  // namespace vexmap::tex::dashtex
