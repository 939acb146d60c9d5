// Frame list of the diamond lettering sheet, "images/fonts/diamondfont.png".
#pragma once

#include "kiln/sheet/frame_list.h"

namespace vexmap::tex::diamondfont {

kiln::FrameList getSpriteSheetData();

}  // namespace vexmap::tex::diamondfont
