/*
 * Turns a placement map into sprites in one pass: each entry is looked up among the sheet's cut
 * frames, inserted in map order and filed by name in `objects`, which `part` reads. Missing
 * arguments are caught before a part is inserted; an unknown frame throws midway, with the earlier
 * parts already in the group.
 */
#include "vexmap/widget/cObjMaker.h"

#include "kiln/display/image.h"
#include "vexmap/lib/cClass.h"
#include "vexmap/lib/cDebug.h"

namespace vexmap {

std::shared_ptr<cObjMaker> cObjMaker::create(const std::string& imagePath,
                                             const cFrameListModule& frameListModule,
                                             const std::optional<cPlacementMap>& placementMap) {
  auto group = cClass::createGroupInstance<cObjMaker>();
  group->assemble(imagePath, frameListModule, placementMap);
  return group;
}

const kiln::DisplayObjectRef& cObjMaker::part(const std::string& name) const {
  auto it = objects.find(name);
  if (it == objects.end()) cDebug::throw_("cObjMaker: no part", name);
  return it->second;
}

void cObjMaker::assemble(const std::string& imagePath, const cFrameListModule& frameListModule,
                         const std::optional<cPlacementMap>& placementMap) {
  if (imagePath.empty()) cDebug::throw_("no sprite file");
  if (!frameListModule) cDebug::throw_("no sprite data");
  if (!placementMap) cDebug::throw_("no character mapping");
  auto sets = utility::getSpriteSets(imagePath, frameListModule);
  for (const cPartPlacement& entry : *placementMap) {
    auto set = sets.find(entry.sprite);
    // Constant data that does not match its sheet: a plain error, not a logged one.
    if (set == sets.end()) throw cError("no sprite found for mapping " + entry.sprite);
    auto part = std::make_shared<kiln::Sprite>(set->second.sheet, set->second.frame);
    part->setId(entry.name);
    insert(part);
    objects[entry.name] = part;
    // y runs down, so a part reaches up from its position: the dashboard's wheel, 310 high at y
    // 148, spans -162 to 148.
    part->setReferencePoint(kiln::ReferencePoint::BottomLeft);
    part->setPosition(entry.x, entry.y);
    // A hidden part is still in the group and in `objects`, so it can be fetched by name and shown
    // later.
    if (entry.hidden) part->setVisible(false);
  }
}

}  // namespace vexmap
