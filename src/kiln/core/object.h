// The common base of everything a Value can hold a handle to: display objects and app objects.
#pragma once

namespace kiln {

class Object {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;
};

}  // namespace kiln
