// System-font type on SDL_ttf: DejaVu Sans regular and bold, opened once per size, for
// measuring texts and drawing them. A character the main face lacks (an emoji typed on a phone,
// a traffic sign) is drawn from the symbol face, Symbola, when that face has it: the text is
// cut into runs by face, each drawn alone and laid side by side on one baseline. Without the
// symbol face such a character shows as the main face's box, as before.
#pragma once

#include <SDL_ttf.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kiln/display/picture.h"

namespace kiln {

class Fonts {
 public:
  static constexpr const char* kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  static constexpr const char* kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  static constexpr const char* kSymbols =
      "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf";

  Fonts() = default;
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  // The face for a style (the system font for "" and "native.systemFont", bold also for
  // "native.systemFontBold"); null, after one log line, when no face can be opened.
  TTF_Font* face(const TextStyle& style);
  // The symbol face at a style's size; null, after one log line, when it cannot be opened.
  TTF_Font* symbolFace(const TextStyle& style);
  // Width of the text and the line height of its face; a rough estimate without a face.
  TextMetrics measure(const TextStyle& style, const std::string& text);
  // The text in white on transparent, or null for an empty text or without a face.
  SDL_Surface* render(const TextStyle& style, const std::string& text);

  // The pixel size a style is set in (whole pixels, at least 1).
  static int pixelSize(const TextStyle& style);
  // Whether a style is set in the bold face.
  static bool isBold(const TextStyle& style);

 private:
  bool init();
  struct Run {
    TTF_Font* face;
    std::string text;
  };
  // The text cut into runs of one face each: the main face, or the symbol face for the
  // characters that only it has.
  std::vector<Run> runs(const TextStyle& style, TTF_Font* main, const std::string& text);
  SDL_Surface* renderRuns(TTF_Font* main, const std::vector<Run>& runs);

  bool initialised_ = false;
  bool failed_ = false;
  std::map<std::pair<bool, int>, TTF_Font*> faces_;  // (bold, size)
  std::map<int, TTF_Font*> symbolFaces_;             // by size
  bool noSymbols_ = false;                           // the symbol face could not be opened
};

}  // namespace kiln
