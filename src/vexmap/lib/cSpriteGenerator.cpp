/*
 * Cuts one picture into a grid of equal frames and makes sprites from it on request. create builds
 * the sheet and an entry per frame, and those entries share that one sheet. Both getters end in
 * the same range check before the lookup, and the random one draws from the run's shared
 * generator.
 */
#include "vexmap/lib/cSpriteGenerator.h"

#include <random>

#include "kiln/sheet/sheet.h"
#include "vexmap/lib/cClass.h"
#include "vexmap/lib/cDebug.h"

namespace vexmap {

std::shared_ptr<cSpriteGenerator> cSpriteGenerator::create(const std::string& imageFile,
                                                           int frameWidth, int frameHeight,
                                                           int count) {
  std::string why;
  kiln::PictureRef picture = kiln::loadPicture(imageFile, &why);
  // A count of 0 would mean "every frame that fits" to the sheet: ask for at least one.
  kiln::SpriteSheetRef sheet =
      picture && count > 0
          ? kiln::SpriteSheet::fromGrid(picture, frameWidth, frameHeight, count, &why)
          : nullptr;
  // A count below 1 also ends here; if the picture itself loaded, there may be no reason text to
  // log before the throw.
  if (!sheet) {
    if (!why.empty()) cDebug::print(DEBUG__WARN, "cSpriteGenerator: ", why);
    cDebug::throw_("couldnt create a spritesheet from file: " + imageFile);
  }
  auto generator = cClass::createInstance<cSpriteGenerator>();
  generator->miMaxSprites = count;
  for (int n = 1; n <= count; ++n) generator->maSpriteSets.push_back({sheet, n});
  return generator;
}

std::shared_ptr<kiln::Sprite> cSpriteGenerator::getSprite(int n) const {
  if (n < 1 || n > miMaxSprites)
    cDebug::throw_("cSpriteGenerator: no frame", n, "in a sheet of", miMaxSprites);
  // Frames count from 1 and the vector from 0: frame 3 is entry 2.
  const cSpriteSet& set = maSpriteSets[static_cast<std::size_t>(n - 1)];
  return std::make_shared<kiln::Sprite>(set.sheet, set.frame);
}

std::shared_ptr<kiln::Sprite> cSpriteGenerator::getRandomSprite() const {
  // The distribution needs its low bound no greater than its high one, so 1..0 must not reach it.
  if (miMaxSprites < 1) cDebug::throw_("cSpriteGenerator: the sheet has no frames");
  std::uniform_int_distribution<int> pick(1, miMaxSprites);
  return getSprite(pick(utility::random()));
}

}  // namespace vexmap
