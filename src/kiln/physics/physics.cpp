#include "kiln/physics/physics.h"

namespace kiln {

void Physics::setGravity(double x, double y) {
  gravity_ = {x, y};
}

void Physics::start() {
  started_ = true;
}

}  // namespace kiln
