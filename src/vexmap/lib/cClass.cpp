/*
 * Gives records the two kinds of class: createInstance makes an object that falls back on its
 * class record at each read, createGroupInstance one that takes its members once, through
 * addParent.
 */
#include "vexmap/lib/cClass.h"

namespace vexmap {

const kiln::Value& cInstance::get(std::string_view key) const {
  const kiln::Value& mine = own_.get(key);
  // Nil stands for not set, so setting a member to nil brings the class's value back.
  return mine.isNil() ? class_.get(key) : mine;
}

namespace cClass {

cInstance createInstance(const std::optional<kiln::Table>& cls) {
  if (!cls) throw cError("cClass.CI no arguments");
  if (!cls->get("className").isText())
    throw cError("cClass.CI: exemplar must have property className");
  cDebug::print(DEBUG__EXTRA_DEBUG, "cClass.CI create: ", cls->get("className"));
  cInstance object(*cls);
  // Makes className an own member too, so own() carries it.
  object.set("className", cls->get("className"));
  return object;
}

kiln::Table createGroupInstance(const std::optional<kiln::Table>& cls) {
  if (!cls) throw cError("cClass.CGI no arguments");
  if (!cls->get("className").isText())
    throw cError("cClass.CGI :exemplar must have property className");
  cDebug::print(DEBUG__EXTRA_DEBUG, "cClass.CGI create: ", cls->get("className"));
  kiln::Table object;
  addParent(object, *cls);
  return object;
}

// A member already present wins, so with several classes the first one added decides.
void addParent(kiln::Table& object, const kiln::Table& cls) {
  for (const auto& [name, member] : cls) {
    if (object.has(name)) {
      cDebug::print(DEBUG__DEBUG, "addParent: ", object.get("className"), ".", name,
                    " exists - skipping");
    } else {
      object.set(name, member);
    }
  }
}

}  // namespace cClass
}  // namespace vexmap
