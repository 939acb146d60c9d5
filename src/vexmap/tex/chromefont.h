// Frame list of the chrome lettering sheet, "images/fonts/chromefont.png".
#pragma once

#include "kiln/sheet/frame_list.h"

namespace vexmap::tex::chromefont {

kiln::FrameList getSpriteSheetData();

}  // namespace vexmap::tex::chromefont
