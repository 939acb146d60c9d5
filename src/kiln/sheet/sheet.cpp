/*
 * Builds sprite sheets from a picture and a set of rectangles. A grid is first turned into a frame
 * list, so both ways of cutting go through the same checks. A sheet is made only after every frame
 * has passed, and it holds each frame twice: in content units and in the pixels of the picture's
 * file.
 */
#include "kiln/sheet/sheet.h"

namespace kiln {
namespace {

// Returns false so that checkFrame can return it directly; callers that give back a sheet follow
// it with a comma and nullptr. A null `error` just drops the message.
bool fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

bool checkFrame(const Picture& pic, const FrameRecord& f, int number, std::string* error) {
  const IntRect& r = f.textureRect;
  // A frame stored turned by a quarter turn occupies its rectangle with sides swapped.
  int w = f.textureRotated ? r.h : r.w;
  int h = f.textureRotated ? r.w : r.h;
  if (w <= 0 || h <= 0)
    return fail(error, "frame " + std::to_string(number) + " (" + f.name + ") is empty");
  // A frame may touch the edge: a turned 40x20 rectangle at x 80 is 20 wide and fits a picture 100
  // wide, while unturned it would reach 120 and be refused.
  if (r.x < 0 || r.y < 0 || r.x + w > pic.size.w || r.y + h > pic.size.h)
    return fail(error, "frame " + std::to_string(number) + " (" + f.name + ") at " +
                           std::to_string(r.x) + "," + std::to_string(r.y) + " size " +
                           std::to_string(w) + "x" + std::to_string(h) + " lies outside " +
                           pic.path + " (" + std::to_string(pic.size.w) + "x" +
                           std::to_string(pic.size.h) + ")");
  return true;
}

}  // namespace

SpriteSheetRef SpriteSheet::fromFrameList(PictureRef picture, const FrameList& list,
                                          std::string* error) {
  if (!picture) return fail(error, "no picture for the sheet"), nullptr;
  if (list.frames.empty()) return fail(error, "the frame list is empty"), nullptr;
  for (std::size_t i = 0; i < list.frames.size(); ++i)
    if (!checkFrame(*picture, list.frames[i], static_cast<int>(i + 1), error)) return nullptr;
  auto sheet = std::make_shared<SpriteSheet>();
  // Reads the scale before the next line moves `picture` away. At scale 2, a frame at 32,0 of
  // 32x32 is cut from the file at 64,0 as 64x64.
  sheet->pixelFrames_ = scaledFrameList(list, picture->scale).frames;
  sheet->picture_ = std::move(picture);
  sheet->frames_ = list.frames;
  return sheet;
}

SpriteSheetRef SpriteSheet::fromGrid(PictureRef picture, int w, int h, int count,
                                     std::string* error) {
  if (!picture) return fail(error, "no picture for the sheet"), nullptr;
  if (w <= 0 || h <= 0) return fail(error, "grid frames must have a positive size"), nullptr;
  // Integer division drops partial cells: a 100x64 picture cut by 32x32 has 3 columns and 2 rows,
  // so 6 frames, with 4 units unused on the right.
  int columns = picture->size.w / w;
  int rows = picture->size.h / h;
  int fit = columns * rows;
  if (count == 0) count = fit;
  // Also catches a cell larger than the picture: `fit` is then 0 and every count fails, so the
  // loop below does not divide by zero columns.
  if (count <= 0 || count > fit)
    return fail(error, std::to_string(count) + " frames of " + std::to_string(w) + "x" +
                           std::to_string(h) + " do not fit in " + picture->path + " (" +
                           std::to_string(picture->size.w) + "x" + std::to_string(picture->size.h) +
                           ")"),
           nullptr;
  FrameList list;
  for (int i = 0; i < count; ++i) {
    // With 3 columns, i = 4 falls in column 1 of row 1; that frame is named "5", its frame number.
    IntRect r{(i % columns) * w, (i / columns) * h, w, h};
    list.frames.push_back(untrimmedFrame(std::to_string(i + 1), r));
  }
  return fromFrameList(std::move(picture), list, error);
}

int SpriteSheet::frameNumber(const std::string& name) const {
  // Searches in list order, so the first of several equal names wins. 0 means not found and must
  // not be passed to frame().
  for (std::size_t i = 0; i < frames_.size(); ++i)
    if (frames_[i].name == name) return static_cast<int>(i + 1);
  return 0;
}

}  // namespace kiln
