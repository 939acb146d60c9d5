#include "vexmap/widget/cBitmapFont.h"

#include <algorithm>
#include <string_view>

#include "kiln/display/image.h"
#include "kiln/display/shapes.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/requires/run_state.h"

namespace vexmap {

namespace {

struct DiamondFontSlot {
  std::shared_ptr<cBitmapFont> font;
};

constexpr double kOutlineWidth = 4;

// The members of one entry, tested in this order.
struct Member {
  const char* name;
  kiln::Kind kind;
};
constexpr Member kMembers[] = {{"ref", kiln::Kind::Text},
                               {"dx_pre", kiln::Kind::Number},
                               {"dx_post", kiln::Kind::Number},
                               {"dy", kiln::Kind::Number}};

}  // namespace

std::shared_ptr<cBitmapFont>& DiamondFont() {
  return runState<DiamondFontSlot>().font;
}

cBitmapFont::State& cBitmapFont::state() {
  return runState<State>();
}

kiln::Bounds cBitmapText::geometry() const {
  kiln::Bounds letters = Group::geometry();
  if (letters.empty()) return kiln::Bounds::box(0, 0, advance_, 0);
  return {0, letters.yMin, advance_, letters.yMax};
}

std::shared_ptr<cBitmapFont> cBitmapFont::create(const std::string& imageFile,
                                                 const cFrameListModule& frameListModule,
                                                 const std::optional<kiln::Value>& mapping) {
  if (imageFile.empty()) cDebug::throw_("no sprite file");
  if (!frameListModule) cDebug::throw_("no sprite data");
  if (!mapping || mapping->isNil()) cDebug::throw_("no character mapping");
  auto font = cClass::createInstance<cBitmapFont>();
  // Throws "no Spritesheetdata" for an empty list and "bad spritesheet" for one that does not
  // cut the image.
  // Built at start-up: its picture is decoded with the first text, not before the first frame.
  font->spriteSets = utility::getSpriteSets(imageFile, frameListModule, /*prepare=*/false);

  // Every frame of the list counts, also one whose name a later frame took over in the sets.
  const kiln::SpriteSheet& sheet = *font->spriteSets.begin()->second.sheet;
  double totalWidth = 0;
  for (int i = 1; i <= sheet.frameCount(); ++i) {
    const kiln::IntSize& size = sheet.frame(i).spriteSourceSize;
    font->maxHeight = std::max(font->maxHeight, static_cast<double>(size.h));
    totalWidth += size.w;
  }
  font->spaceWidth = totalWidth / sheet.frameCount() * font->spaceWidthFactor.get();

  checkValidMapping(*mapping);
  font->charMapping = mapping->asTable();
  return font;
}

void cBitmapFont::checkValidMapping(const kiln::Value& mapping) {
  if (!mapping.isTable()) cDebug::throw_("not a table");
  for (const auto& [key, entry] : mapping.asTable()) {
    if (key.empty()) cDebug::throw_("bad mapping - key missing");
    if (!entry.isTable()) cDebug::throw_("bad mapping - mapping missing for " + key);
    // A member of the wrong kind would draw a letter in the wrong place: it counts as missing.
    for (const Member& member : kMembers)
      if (entry[member.name].kind() != member.kind)
        cDebug::throw_("bad mapping - " + std::string(member.name) + " missing for " + key);
  }
}

std::shared_ptr<cBitmapText> cBitmapFont::newText(const kiln::Value& text) const {
  if (!text.isText()) cDebug::throw_("not a string");
  const std::string line = text.asText();

  auto out = cClass::createGroupInstance<cBitmapText>();
  double x = 0;
  for (char c : line) {
    if (c == ' ') {
      x += spaceWidth;
      continue;
    }
    prv_placeChar(*out, c, x);
  }
  out->advance_ = x;
  if (debug.get()) {
    auto outline = std::make_shared<kiln::Rect>(x, maxHeight);
    outline->setReferencePoint(kiln::ReferencePoint::TopLeft);
    outline->setPosition(0, 0);
    outline->setFill({0, 0, 0, 0});
    outline->setStroke({1, 0, 0, 1}, kOutlineWidth);
    out->insert(outline);
  }
  out->setReferencePoint(kiln::ReferencePoint::Center);
  return out;
}

void cBitmapFont::prv_placeChar(cBitmapText& line, char c, double& x) const {
  const std::string key(1, c);
  const kiln::Value& entry = charMapping.get(key);
  if (entry.isNil()) {
    cDebug::print(DEBUG__ERROR, "Char ", key, " mapping is not defined");
    return;
  }
  const std::string ref = entry["ref"].asText();
  auto set = spriteSets.find(ref);
  if (set == spriteSets.end()) {
    cDebug::print(DEBUG__ERROR, "no sprite with ref ", ref);
    return;
  }
  x += entry["dx_pre"].asNumber();
  auto letter = std::make_shared<kiln::Sprite>(set->second.sheet, set->second.frame);
  letter->setReferencePoint(kiln::ReferencePoint::TopLeft);
  letter->setPosition(x, entry["dy"].asNumber());
  line.insert(letter);
  x += letter->width() + entry["dx_post"].asNumber() + charSpacing.get();
}

}  // namespace vexmap
