// cClass: how the app's classes make their objects.
//
// A class is an ordinary C++ class with a static `className`. Class members that act as shared
// defaults are class values: one that changes lives in the class's `State` for the run
// (`cButtonWidget::state().classDelay`), so a new run starts from its first value; one that
// never changes is a static constant. They are read in one of two ways:
//   - a plain object (createInstance) reads the class value each time it is used, until it sets
//     its own: hold the member as a cShared<T> bound to the class value;
//   - a display object (createGroupInstance) copies the class value when it is made: a plain
//     member initialised from the class value, so a later change does not reach it.
// Giving an object a second class's members (addParent) is inheritance or composition in C++;
// the record form below serves records built at run time.
#pragma once

#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "kiln/core/value.h"
#include "kiln/display/group.h"
#include "vexmap/lib/cDebug.h"

namespace vexmap {

template <class T>
concept cClassType = requires {
  { T::className } -> std::convertible_to<std::string_view>;
};

// A member that reads its class's value until the object sets its own.
template <class T>
class cShared {
 public:
  explicit cShared(const T& classValue) : class_(&classValue) {}
  const T& get() const { return own_ ? *own_ : *class_; }
  operator const T&() const { return get(); }
  cShared& operator=(T value) {
    own_ = std::move(value);
    return *this;
  }

 private:
  const T* class_;
  std::optional<T> own_;
};

// A record whose missing members are read from its class record at the moment they are read.
class cInstance {
 public:
  cInstance(kiln::Table cls) : class_(std::move(cls)) {}
  const kiln::Value& get(std::string_view key) const;
  void set(std::string key, kiln::Value value) { own_.set(std::move(key), std::move(value)); }
  const kiln::Table& own() const { return own_; }
  const kiln::Table& cls() const { return class_; }

 private:
  kiln::Table own_;
  kiln::Table class_;
};

namespace cClass {

template <cClassType T, class... Args>
std::shared_ptr<T> createInstance(Args&&... args) {
  cDebug::print(DEBUG__EXTRA_DEBUG, "cClass.CI create: ", std::string(T::className));
  return std::make_shared<T>(std::forward<Args>(args)...);
}

template <cClassType T, class... Args>
requires std::is_base_of_v<kiln::Group, T> std::shared_ptr<T> createGroupInstance(Args&&... args) {
  cDebug::print(DEBUG__EXTRA_DEBUG, "cClass.CGI create: ", std::string(T::className));
  return std::make_shared<T>(std::forward<Args>(args)...);
}

// Record forms, for classes that are records. A missing class raises "cClass.CI no arguments",
// one without `className` "cClass.CI: exemplar must have property className".
cInstance createInstance(const std::optional<kiln::Table>& cls);
// A record holding a copy of each class member, made now; the same errors with "CGI".
kiln::Table createGroupInstance(const std::optional<kiln::Table>& cls);
// Copies into `object` each member of `cls` that it lacks; a member it has stays, with a DEBUG
// line "addParent: " className "." member " exists - skipping".
void addParent(kiln::Table& object, const kiln::Table& cls);

}  // namespace cClass

}  // namespace vexmap
