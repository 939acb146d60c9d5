// The SDL backend's host in a browser page: the canvas fills the viewport and WebGL draws on
// it; the screen's turns, the motion sensor, the browser's back and the editor over a focused
// text box come from the page's side (page.js), taken once a turn.
#include <emscripten.h>

#include <array>
#include <memory>
#include <string>

#include "kiln/backend/sdl/sdl_host.h"
#include "kiln/backend/web/page_history.h"
#include "kiln/backend/web/page_input.h"
#include "kiln/engine.h"
#include "kiln/widgets/text_box.h"

namespace kiln {
namespace {

// A text of the page's side, read through a buffer of the program's own.
template <class Length, class Copy>
std::string pageText(Length length, Copy copy) {
  int n = length();
  if (n < 0) return {};
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  copy(text.data(), n + 1);
  text.resize(static_cast<std::size_t>(n));
  return text;
}

struct PageTurn {
  std::string type;
  bool hasAngle = false;
  int angle = 0;
  double width = 0, height = 0;
};

PageTurn readTurn() {
  std::array<double, 4> v{};
  EM_ASM(
      {
        var o = Module.kilnPage.orientation();
        HEAPF64[($0 >> 3) + 0] = o[1];
        HEAPF64[($0 >> 3) + 1] = o[2];
        HEAPF64[($0 >> 3) + 2] = o[3];
        HEAPF64[($0 >> 3) + 3] = o[4];
      },
      v.data());
  PageTurn turn;
  turn.type = pageText(
      [] { return EM_ASM_INT({ return lengthBytesUTF8(Module.kilnPage.orientation()[0]); }); },
      [](char* to, int size) {
        EM_ASM({ stringToUTF8(Module.kilnPage.orientation()[0], $0, $1); }, to, size);
      });
  turn.hasAngle = v[0] != 0;
  turn.angle = static_cast<int>(v[1]);
  turn.width = v[2];
  turn.height = v[3];
  return turn;
}

std::string orientationNow() {
  PageTurn t = readTurn();
  return pageOrientation(t.type, t.hasAngle, t.angle, t.width, t.height);
}

class PageHost : public SdlHost {
 public:
  bool hasOwnDisplay() const override { return true; }
  // WebGL, where the browser has it.
  std::optional<bool> ownGl() const override {
    return EM_ASM_INT({ return Module.kilnPage.hasWebGl() ? 1 : 0; }) != 0;
  }
  const char* glRenderDriver() const override { return "opengles2"; }
  bool sizesWindow() const override { return true; }
  std::optional<std::string> startOrientation() const override { return orientationNow(); }

  void started(Engine&) override {
    EM_ASM({ Module.kilnPage.start(); });
    int entry = EM_ASM_INT({ return Module.kilnPage.entryDepth(); });
    history_.start(entry >= 0 ? std::optional<int>(entry) : std::nullopt);
  }

  void pollInput(Engine& engine) override {
    takeBacks(engine);
    takeTurn(engine);
    takeMotion(engine);
    takeEditorText(engine);
  }

  void textInput(Engine& engine, bool on) override {
    auto box = std::dynamic_pointer_cast<TextBox>(engine.keyboard().focus());
    editing_ = on && box;
    placed_.reset();
    shownBox_ = editing_ ? box.get() : nullptr;
    if (!editing_) {
      EM_ASM({ Module.kilnPage.hideEditor(); });
      return;
    }
    shown_ = box->text();
    EM_ASM({ Module.kilnPage.showEditor(UTF8ToString($0), UTF8ToString($1)); }, shown_.c_str(),
           box->placeholder().c_str());
  }

  void drawing(Engine& engine, const Presentation& presentation, int windowW,
               int windowH) override {
    if (!editing_) return;
    auto box = std::dynamic_pointer_cast<TextBox>(engine.keyboard().focus());
    if (!box) return;
    // The focus went straight to another box: the editor is that box's now.
    if (box.get() != shownBox_) return textInput(engine, true);
    // Typed on the canvas (a desktop's keyboard while the editor is not focused): shown there.
    if (box->text() != shown_) {
      shown_ = box->text();
      EM_ASM({ Module.kilnPage.setEditorText(UTF8ToString($0)); }, shown_.c_str());
    }
    EditorPlace at = editorPlace(presentation, box->background().contentBounds(), windowW, windowH);
    if (placed_ && samePlace(*placed_, at)) return;
    placed_ = at;
    const Text& line = box->shownLine(0);
    double unit = at.cssPerUnit;
    EM_ASM({ Module.kilnPage.placeEditor($0, $1, $2, $3, $4, $5, $6, $7); }, at.centreX, at.centreY,
           at.width, at.height, at.degrees, line.style().size * unit, kBorderUnits * unit,
           line.x() * unit);
  }

 private:
  static constexpr double kBorderUnits = 2;

  static bool samePlace(const EditorPlace& a, const EditorPlace& b) {
    return a.centreX == b.centreX && a.centreY == b.centreY && a.width == b.width &&
           a.height == b.height && a.degrees == b.degrees;
  }

  // The person's backs are the app's back keys, one for each entry gone back over; then the
  // history follows what the app shows, after those keys or the app's own way back or forward.
  void takeBacks(Engine& engine) {
    for (int d; (d = EM_ASM_INT({ return Module.kilnPage.takeLanding(); })) != -2;) {
      int backs = history_.landed(d >= 0 ? std::optional<int>(d) : std::nullopt);
      for (; backs > 0; --backs) engine.key("back");
    }
    int depth = 0;
    engine.loop().guarded([&] { depth = engine.events().backDepth(); });
    PageHistory::Step step = history_.follow(depth);
    if (step.mark >= 0) EM_ASM({ Module.kilnPage.markEntry($0); }, step.mark);
    if (step.push > 0) EM_ASM({ Module.kilnPage.pushEntries($0, $1); }, step.pushFrom, step.push);
    if (step.go != 0) EM_ASM({ Module.kilnPage.go($0); }, step.go);
  }

  void takeTurn(Engine& engine) {
    if (!EM_ASM_INT({ return Module.kilnPage.takeTurned() ? 1 : 0; })) return;
    std::string now = orientationNow();
    if (now != engine.events().currentOrientation()) engine.orient(now);
  }

  void takeMotion(Engine& engine) {
    std::array<double, 3> a{};
    int got = EM_ASM_INT(
        {
          var m = Module.kilnPage.takeMotion();
          if (!m) return 0;
          HEAPF64[($0 >> 3) + 0] = m[0];
          HEAPF64[($0 >> 3) + 1] = m[1];
          HEAPF64[($0 >> 3) + 2] = m[2];
          return 1;
        },
        a.data());
    if (!got) return;
    auto gravity = motionGravity(a[0], a[1], a[2]);
    if (!gravity) return;
    if (auto pass = throttle_.take(*gravity)) engine.tilt(pass->x, pass->y, pass->z);
  }

  void takeEditorText(Engine& engine) {
    int length = EM_ASM_INT({ return Module.kilnPage.editorValueLength(); });
    if (length < 0) return;
    std::string value =
        pageText([length] { return length; },
                 [](char* to, int size) {
                   EM_ASM({ stringToUTF8(Module.kilnPage.takeEditorValue(), $0, $1); }, to, size);
                 });
    auto kept = applyEditorText(engine, value);
    if (!kept) return;
    shown_ = *kept;
    // The box's limits hold: what it refused (past its cap, a control character) goes.
    if (*kept != value) EM_ASM({ Module.kilnPage.setEditorText(UTF8ToString($0)); }, kept->c_str());
  }

  bool editing_ = false;
  const TextBox* shownBox_ = nullptr;  // the box the editor stands over
  std::string shown_;                  // the text the editor shows
  std::optional<EditorPlace> placed_;
  TiltThrottle throttle_;
  PageHistory history_;
};

}  // namespace

std::unique_ptr<SdlHost> makeSdlHost() {
  return std::make_unique<PageHost>();
}

}  // namespace kiln
