// Character mapping of the diamond lettering: the upper-case letters A to Z, each drawn with the
// frame of its lower-case name in "images/fonts/diamondfont.png" and nudged to sit on the line.
#pragma once

#include "kiln/core/value.h"

namespace vexmap::tex::diamondmap {

// A table from one-character key to {ref, dx_pre, dx_post, dy}.
kiln::Table getCharMapping();

}  // namespace vexmap::tex::diamondmap
