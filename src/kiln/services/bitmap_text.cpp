/*
 * Builds lines of lettering out of sprites, one for each drawn character. Registering checks a
 * definition and turns it into a map from character to frame number with the set's metrics; making
 * a text looks that set up and walks the string with a pen position. A set must therefore be
 * registered before its first text. The finished line holds its own sprites and a copy of the line
 * height.
 */
#include "kiln/services/bitmap_text.h"

#include <algorithm>

#include "kiln/display/image.h"
#include "kiln/display/picture.h"

namespace kiln {

// The set is built aside and stored only as the last step, so a failure on the way leaves the
// registered sets as they were.
bool TextEffects::registerSet(const std::string& name, const CharacterSetDef& def,
                              std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = "character set \"" + name + "\": " + why;
    return false;
  };
  if (name.empty()) return fail("a character set needs a name");
  if (hasSet(name)) return fail("already registered");
  // Must come before the loop below, which indexes the frames by the character's position.
  if (def.characters.size() != def.frames.frames.size()) {
    return fail(std::to_string(def.characters.size()) + " characters for " +
                std::to_string(def.frames.frames.size()) + " frames");
  }
  std::string why;
  PictureRef picture = loadPicture(def.image, &why, /*prepare=*/false);  // with the first text
  if (!picture) return fail("cannot read " + def.image + (why.empty() ? "" : ": " + why));
  SpriteSheetRef sheet = SpriteSheet::fromFrameList(picture, def.frames, &why);
  if (!sheet) return fail(why);
  Set set{.sheet = sheet, .frameOf = {}, .spaceWidth = def.spaceWidth, .lineHeight = 0};
  for (std::size_t i = 0; i < def.characters.size(); ++i) {
    // Frame numbers start at 1: for "AB", 'A' gets 1 and 'B' gets 2. A repeated character is
    // refused, since one key cannot lead to two frames.
    if (!set.frameOf.emplace(def.characters[i], static_cast<int>(i) + 1).second) {
      return fail(std::string("the character '") + def.characters[i] + "' comes twice");
    }
    set.lineHeight = std::max<double>(set.lineHeight, def.frames.frames[i].spriteSourceSize.h);
  }
  sets_.emplace(name, std::move(set));
  return true;
}

double TextEffects::lineHeight(const std::string& name) const {
  auto it = sets_.find(name);
  return it == sets_.end() ? 0 : it->second.lineHeight;
}

std::shared_ptr<BitmapText> TextEffects::newText(const std::string& name, const std::string& text,
                                                 double spacing, std::string* error,
                                                 std::string* skipped) const {
  auto it = sets_.find(name);
  if (it == sets_.end()) {
    if (error) *error = "no character set is registered as \"" + name + "\"";
    return nullptr;
  }
  const Set& set = it->second;
  auto line = std::make_shared<BitmapText>();
  line->text_ = text;
  line->set_ = name;
  line->lineHeight_ = set.lineHeight;
  double x = 0;
  bool first = true;
  // Spacing goes before each kept character but the first. With letters 10 wide, a space of 5 and
  // spacing 2, "A B" puts A at 0 and B at 10 + 2 + 5 + 2 = 19. A character left out adds neither
  // width nor spacing.
  for (char c : text) {
    auto frame = set.frameOf.find(c);
    if (c != ' ' && frame == set.frameOf.end()) {
      if (skipped) skipped->push_back(c);
      continue;
    }
    if (!first) x += spacing;
    first = false;
    // A space only advances, even if the set has a frame for it. This test must stay ahead of the
    // use of `frame`, which may be the map's end for a space.
    if (c == ' ') {
      x += set.spaceWidth;
      continue;
    }
    auto letter = std::make_shared<Sprite>(set.sheet, frame->second);
    // A box object is made centred on (0, 0): put its top left corner at (x, 0).
    letter->setPosition(x + letter->width() / 2, letter->height() / 2);
    line->insert(letter);
    x += letter->width();
  }
  return line;
}

}  // namespace kiln
