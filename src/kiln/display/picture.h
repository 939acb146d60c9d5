// Pictures: image files measured once and shared by every object that shows them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kiln/sheet/frame_list.h"

namespace kiln {

struct Picture {
  std::string path;  // the file, as found
  IntSize size;      // content units: the pixels of the picture's 1x copy
  int scale = 1;     // the file's pixels per content unit (2 for "name@2x.png")

  IntSize pixelSize() const { return {size.w * scale, size.h * scale}; }
};
using PictureRef = std::shared_ptr<const Picture>;

struct TextStyle {
  std::string font;  // "" or "native.systemFont": the system font
  double size = 16;
  bool bold = false;
};

struct TextMetrics {
  double width = 0;
  double height = 0;
};

// What the display layer needs from the backend to size its objects.
struct DisplayServices {
  // The pixel size of an image file, or nothing (with `error`) when it cannot be read.
  std::function<std::optional<IntSize>(const std::string& path, std::string* error)> measureImage;
  std::function<TextMetrics(const TextStyle&, const std::string& text)> measureText;
  // Turns a path inside the resource folder into a file path.
  std::function<std::string(const std::string& path)> resolveResource;
  // Decodes a picture now, when the view that shows it is built, so that the frame that first
  // shows it does not; empty where nothing is drawn.
  std::function<void(const std::string& file)> preparePicture;
  // The file was written again: what was decoded of it goes, so the next draw reads it anew.
  std::function<void(const std::string& file)> forgetPicture;
  // Device pixels per content unit, which picks the copy of a picture to load (see
  // picture_scale.h); empty: 1.
  std::function<double()> contentScale = {};
  // The picture is not shown for now: what was decoded of it may go at once, before the next
  // screen decodes its own (it is decoded again when it is next prepared or drawn).
  std::function<void(const std::string& file)> releasePicture = {};
};

void setDisplayServices(DisplayServices services);
const DisplayServices& displayServices();

// The content scale pictures are chosen for: the backend's, or 1 where it gives none.
double pictureScale();

// Loads (once) the picture at a path inside the resource folder, decoded for drawing; null, with
// a logged message, when the file cannot be read as an image. Of its copies ("name@2x.png",
// "name@3x.png") the one for pictureScale() is loaded; its size stays in content units. `prepare`
// false only measures it: a sheet loaded at start-up is decoded when the first sprite of it is
// made, not before the first frame.
PictureRef loadPicture(const std::string& path, std::string* error = nullptr, bool prepare = true);
// Decodes a loaded picture for drawing, if it is not yet.
void preparePicture(const PictureRef& picture);
// Lets what was decoded of a picture no longer shown go now (see releasePicture above).
void releasePicture(const PictureRef& picture);
// A file written again at a path where a picture was (a download over the last one): the next
// load measures it again and the next draw decodes it again, rather than showing the old one.
void pictureFileChanged(const std::string& file);
void clearPictureCache();

// A rough text size for backends that cannot measure type.
TextMetrics estimateText(const TextStyle& style, const std::string& text);
// The size of a text as the backend draws it, or the rough one where it cannot measure type.
TextMetrics measuredText(const TextStyle& style, const std::string& text);

}  // namespace kiln
