// A leaf shown in a box of its own size: rectangles, pictures, sprites and texts. Each is made
// centred on (0, 0); setting its width or height stretches what it shows.
#pragma once

#include "kiln/display/display_object.h"

namespace kiln {

class BoxObject : public DisplayObject {
 public:
  Bounds geometry() const override { return Bounds::box(0, 0, w_, h_); }
  void setWidth(double w) override { resize(w, h_); }
  void setHeight(double h) override { resize(w_, h); }

 protected:
  BoxObject(ObjectType type, double w, double h);
  // Sizes below zero count as zero.
  void resize(double w, double h);

 private:
  double w_, h_;
};

}  // namespace kiln
