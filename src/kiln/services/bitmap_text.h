// Text effects: lettering drawn from pictures. A character set is registered by name from a
// sheet (a frame list and its image), the characters its frames show in frame order, and the
// width of a space; one-line texts are then made by the set's name, with a spacing added between
// characters. Each letter keeps the untrimmed size of its frame, so trimmed frames still advance
// by their full width and stand at their visible rectangle within it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kiln/display/group.h"
#include "kiln/sheet/frame_list.h"
#include "kiln/sheet/sheet.h"

namespace kiln {

struct CharacterSetDef {
  FrameList frames;
  std::string image;       // path inside the resource folder
  std::string characters;  // one byte per frame, in frame order: frame 1 shows characters[0]
  double spaceWidth = 0;   // how far a space advances
};

// A line of lettering: the letters left to right from x = 0, their tops at y = 0.
class BitmapText : public Group {
 public:
  const std::string& text() const { return text_; }
  const std::string& characterSet() const { return set_; }
  double lineHeight() const { return lineHeight_; }

 private:
  friend class TextEffects;
  std::string text_;
  std::string set_;
  double lineHeight_ = 0;
};

class TextEffects {
 public:
  // False, with `error`, when the name is empty or taken, the image cannot be read, a frame does
  // not fit it, or there are not as many frames as characters.
  bool registerSet(const std::string& name, const CharacterSetDef& def, std::string* error);
  bool hasSet(const std::string& name) const { return sets_.count(name) != 0; }
  // The tallest letter of the set (0 for an unknown set).
  double lineHeight(const std::string& name) const;

  // A new line of `text` in the set `name`, `spacing` units between one character and the next
  // (negative draws them closer). Characters the set does not hold are left out, and named in
  // `skipped` when it is given. Null, with `error`, for an unknown set.
  std::shared_ptr<BitmapText> newText(const std::string& name, const std::string& text,
                                      double spacing = 0, std::string* error = nullptr,
                                      std::string* skipped = nullptr) const;

  void clear() { sets_.clear(); }

 private:
  struct Set {
    SpriteSheetRef sheet;
    std::map<char, int> frameOf;  // character -> frame number
    double spaceWidth = 0;
    double lineHeight = 0;
  };
  std::map<std::string, Set> sets_;
};

}  // namespace kiln
