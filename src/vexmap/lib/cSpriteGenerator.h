// cSpriteGenerator: cuts an image into a grid of equal frames and hands out new sprites showing
// one frame each. Frames are numbered from 1, left to right along the top row, then row by row
// downwards; callers rely on it (frame n of the soundboard's sheet is the picture of nag n).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kiln/display/image.h"
#include "vexmap/lib/utility.h"

namespace vexmap {

class cSpriteGenerator {
 public:
  static constexpr const char* className = "cSpriteGenerator";

  // Builds the sheet and one frame set per frame 1..count. An image from which no sheet can be
  // cut throws "couldnt create a spritesheet from file: " and the file.
  static std::shared_ptr<cSpriteGenerator> create(const std::string& imageFile, int frameWidth,
                                                  int frameHeight, int count);

  // A new sprite showing frame n (1..miMaxSprites); the caller inserts and owns it. A number
  // outside that range is a programming error and throws.
  std::shared_ptr<kiln::Sprite> getSprite(int n) const;
  // getSprite of a frame drawn uniformly from 1..miMaxSprites.
  std::shared_ptr<kiln::Sprite> getRandomSprite() const;

  std::vector<cSpriteSet> maSpriteSets;  // entry n-1 shows frame n alone
  int miMaxSprites = 0;
};

}  // namespace vexmap
