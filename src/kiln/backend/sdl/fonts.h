// System-font type on SDL_ttf: DejaVu Sans regular and bold, opened once per size, for
// measuring texts and drawing them. A character the main face lacks (an emoji typed on a phone,
// a traffic sign) is drawn from the symbol face, Symbola, when that face has it: the text is
// cut into runs by face, each drawn alone and laid side by side on one baseline. Without the
// symbol face such a character shows as the main face's box, as before.
//
// A desktop opens the symbol face from the system. A page's site holds it as a file of its own,
// fetched only once a text needs it (fetchSymbolFace): until it has come such characters show
// as boxes, and the texts drawn meanwhile are told apart so that they can be drawn again.
#pragma once

#include <SDL_ttf.h>

#include <cstdint>
#include <functional>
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
  // The symbol face at a style's size; null, after one log line, when it cannot be opened,
  // and while a fetched face is still to come.
  TTF_Font* symbolFace(const TextStyle& style);
  // Width of the text and the line height of its face; a rough estimate without a face.
  TextMetrics measure(const TextStyle& style, const std::string& text);
  // The text in white on transparent, or null for an empty text or without a face.
  // `awaitsFace`, when given, tells whether the text holds a character that the symbol face,
  // still to come, may draw: such a text is drawn and measured again once the face is here.
  SDL_Surface* render(const TextStyle& style, const std::string& text, bool* awaitsFace = nullptr);

  // The symbol face is fetched rather than opened from the system: `ask` runs once, the first
  // time a text holds a character the main face lacks, and starts a fetch whose end comes
  // through symbolFaceArrived or symbolFaceFailed. An empty `ask`: no symbol face will come
  // (one already here stays).
  void fetchSymbolFace(std::function<void()> ask);
  // The fetched face's file, checked before use: a font file whose tables all lie within it,
  // which the type library opens and which draws the character that asked for it where it has
  // it. False, after a log line, when it is refused or was not asked for; the boxes then stay.
  bool symbolFaceArrived(const std::string& path);
  // The fetch failed or was refused: logged once, the boxes stay, nothing is asked again.
  void symbolFaceFailed(const std::string& why);
  // Grows each time a face comes that texts drawn before may need.
  std::uint64_t facesChanged() const { return facesChanged_; }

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
  // characters that only it has. `awaitsFace` is set when a character the main face lacks
  // waits for a symbol face still to come.
  std::vector<Run> runs(const TextStyle& style, TTF_Font* main, const std::string& text,
                        bool* awaitsFace = nullptr);
  SDL_Surface* renderRuns(TTF_Font* main, const std::vector<Run>& runs);
  // The symbol face for `wanted`, a character the main face lacks (0: any): asks for a fetched
  // face the first time.
  TTF_Font* symbolFaceFor(const TextStyle& style, std::uint32_t wanted);
  // Why the file at `path` is no face to draw `wanted` with ("" when it is one).
  static std::string faceFault(const std::string& path, std::uint32_t wanted);

  // Where the symbol face stands: the system's file; a fetched one not asked for yet, coming
  // or here; or none (it could not be opened, or the fetch failed or was refused).
  enum class Symbols { System, NotAsked, Coming, Fetched, None };

  bool initialised_ = false;
  bool failed_ = false;
  std::map<std::pair<bool, int>, TTF_Font*> faces_;  // (bold, size)
  std::map<int, TTF_Font*> symbolFaces_;             // by size
  Symbols symbols_ = Symbols::System;
  std::string symbolPath_ = kSymbols;
  std::function<void()> askSymbols_;
  std::uint32_t firstWanted_ = 0;  // the character that asked for the fetched face
  std::uint64_t facesChanged_ = 0;
};

}  // namespace kiln
