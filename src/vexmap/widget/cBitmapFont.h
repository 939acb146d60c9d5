// cBitmapFont: sets one line of letters that are pictures, not type. A font is one image holding
// every letter, the frame list that cuts it into named frames, and a character mapping that
// says, for each character, which frame to draw and how to nudge it:
//
//   { "A": { ref = "a.png", dx_pre = -6, dx_post = 0, dy = 0 }, ... }
//
// `dx_pre` is added to the pen before the letter is placed (negative pulls it into the previous
// one), `dx_post` after its width, and `dy` is the top edge of the letter below the line's top
// (negative raises it). Every letter is followed by `charSpacing`; a space advances the pen by
// `spaceWidth` and draws nothing. Problems with the font's own data throw; characters the font
// cannot draw are logged and left out of the line.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "kiln/core/value.h"
#include "kiln/display/group.h"
#include "vexmap/lib/cClass.h"
#include "vexmap/lib/utility.h"

namespace vexmap {

// A line set in a bitmap font: a group whose width is the pen's total advance (what callers
// centre and align by), whatever the letters' own extent, with its reference point at its
// centre.
class cBitmapText : public kiln::Group {
 public:
  static constexpr const char* className = "cBitmapText";

  double advance() const { return advance_; }
  // From x 0 to the advance across; the letters' extent down (nothing drawn: 0 high).
  kiln::Bounds geometry() const override;

 private:
  friend class cBitmapFont;
  double advance_ = 0;
};

class cBitmapFont {
 public:
  static constexpr const char* className = "cBitmapFont";

  // Class values, read by every font that has not set its own.
  static inline const double classCharSpacing = 5;         // after every drawn letter
  static inline const double classSpaceWidthFactor = 0.5;  // of the average frame width
  // The class value of this run.
  struct State {
    bool classDebug = false;  // outline every text's box in red
  };
  static State& state();

  // A new font. Throws, in this order: "no sprite file" (empty image path), "no sprite data"
  // (no frame-list module), "no character mapping" (none given), "no Spritesheetdata" (an
  // empty frame list), "bad spritesheet" (the sheet cannot be cut), then what
  // checkValidMapping finds.
  static std::shared_ptr<cBitmapFont> create(const std::string& imageFile,
                                             const cFrameListModule& frameListModule,
                                             const std::optional<kiln::Value>& mapping);

  // Throws when the mapping is not a table ("not a table"), has an empty key ("bad mapping -
  // key missing"), a key whose entry is not a table ("bad mapping - mapping missing for " and
  // the key), or an entry whose `ref` is not a text or whose `dx_pre`, `dx_post` or `dy` is
  // not a number ("bad mapping - ref missing for " and the key, and so on, in that order).
  static void checkValidMapping(const kiln::Value& mapping);

  // The text as a new group of letter sprites on one line (the caller inserts and owns it).
  // Anything but a text throws "not a string".
  std::shared_ptr<cBitmapText> newText(const kiln::Value& text) const;

  cShared<double> charSpacing{classCharSpacing};
  cShared<double> spaceWidthFactor{classSpaceWidthFactor};
  cShared<bool> debug{state().classDebug};

  std::map<std::string, cSpriteSet> spriteSets;  // by frame name
  double maxHeight = 0;                          // the tallest untrimmed frame
  double spaceWidth = 0;  // the average untrimmed frame width times spaceWidthFactor
  kiln::Table charMapping;

 private:
  // Places one mapped character at the pen; one that cannot be drawn is logged and left out.
  void prv_placeChar(cBitmapText& line, char c, double& x) const;
};

// The diamond lettering of the About screen's names, built at the end of start-up; null
// before. One per run.
std::shared_ptr<cBitmapFont>& DiamondFont();

}  // namespace vexmap
