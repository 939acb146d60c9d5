// Frame list of the car sheet, "images/vexmap/dodge.png".
#pragma once

#include "kiln/sheet/frame_list.h"

namespace vexmap::tex::dodge {

kiln::FrameList getSpriteSheetData();

}  // namespace vexmap::tex::dodge
