// cObjMaker: assembles a composite picture (the dashboard, the car) from one sheet image, its
// frame list and a placement map, as a display group whose parts can be found by name.
//
// Each part is a sprite of its frame, placed by its bottom-left corner at the map's position,
// drawn over the parts listed before it, and carrying its part name as its automation id. The
// parts take no touches: a tap on one reaches whatever lies beneath.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "kiln/display/group.h"
#include "vexmap/lib/utility.h"
#include "vexmap/tex/placement_map.h"

namespace vexmap {

// What an assembled picture is made from: the sheet image, its frame list and a placement map.
struct cObjParts {
  std::string image;
  cFrameListModule frames;
  cPlacementMap map;
};

class cObjMaker : public kiln::Group {
 public:
  static constexpr const char* className = "cObjMaker";

  // The assembled group. Missing arguments throw, checked in this order: an empty image path
  // "no sprite file", no frame-list module "no sprite data", no placement map "no character
  // mapping". An entry naming a frame the list lacks raises "no sprite found for mapping "
  // and the frame's name; a sheet that cannot be made throws inside utility::getSpriteSets.
  static std::shared_ptr<cObjMaker> create(const std::string& imagePath,
                                           const cFrameListModule& frameListModule,
                                           const std::optional<cPlacementMap>& placementMap);
  static std::shared_ptr<cObjMaker> create(const cObjParts& parts) {
    return create(parts.image, parts.frames, parts.map);
  }

  // The parts by name. Of two entries with one name the later is found here; both are drawn.
  std::map<std::string, kiln::DisplayObjectRef> objects;
  // The part of that name; a name the map did not give throws "cObjMaker: no part" and it.
  const kiln::DisplayObjectRef& part(const std::string& name) const;

 protected:
  // Puts the parts into this group (for classes whose objects are assembled pictures too).
  void assemble(const std::string& imagePath, const cFrameListModule& frameListModule,
                const std::optional<cPlacementMap>& placementMap);
};

}  // namespace vexmap
