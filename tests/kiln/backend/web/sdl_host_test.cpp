// The SDL backend on a host that is more than a desktop (a browser page): its own GL is used
// without a probe, its idea of how the device is held at start counts, a window it sizes
// itself is left alone when the device turns, and it hears each turn's input and draw stages
// and the text input going on and off. Offscreen, with a host that records what it is told.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kiln/backend/sdl/sdl_backend.h"
#include "kiln/engine.h"
#include "kiln/widgets/text_box.h"

namespace kiln {
namespace {

struct Told {
  int polls = 0;
  std::vector<bool> textInput;
  std::vector<int> drawnTurns;
  int windowW = 0, windowH = 0;
  bool started = false;
};

class RecordingHost : public SdlHost {
 public:
  RecordingHost(Told& told, std::optional<bool> ownGl, bool sizesWindow,
                std::optional<std::string> held)
      : told_(told), ownGl_(ownGl), sizes_(sizesWindow), held_(std::move(held)) {}
  std::optional<bool> ownGl() const override { return ownGl_; }
  bool sizesWindow() const override { return sizes_; }
  std::optional<std::string> startOrientation() const override { return held_; }
  void started(Engine&) override { told_.started = true; }
  void pollInput(Engine&) override { ++told_.polls; }
  void textInput(Engine&, bool on) override { told_.textInput.push_back(on); }
  void drawing(Engine&, const Presentation& p, int w, int h) override {
    told_.drawnTurns.push_back(p.turns);
    told_.windowW = w;
    told_.windowH = h;
  }

 private:
  Told& told_;
  std::optional<bool> ownGl_;
  bool sizes_;
  std::optional<std::string> held_;
};

struct HostCase {
  std::string renderer = "auto";
  std::optional<bool> ownGl = std::nullopt;
  bool sizesWindow = false;
  bool landscape = false;
  std::optional<std::string> held = std::nullopt;
};

// An engine of 100 x 160 content (160 x 100 started sideways) on a recording host.
class HostedEngine {
 public:
  explicit HostedEngine(const HostCase& c)
      : folder_(std::filesystem::temp_directory_path() /
                ("kiln-host-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++))) {
    std::filesystem::create_directories(folder_);
    EngineConfig config;
    config.width = c.landscape ? 160 : 100;
    config.height = c.landscape ? 100 : 160;
    config.device.resources = folder_.string();
    config.device.documents = (folder_ / "documents").string();
    config.device.state = (folder_ / "state").string();
    BackendChoice choice{.name = "sdl",
                         .offscreen = true,
                         .renderer = c.renderer,
                         .width = 100,
                         .height = 160,
                         .landscape = c.landscape};
    auto backend = std::make_unique<SdlBackend>(
        choice, std::make_unique<RecordingHost>(told, c.ownGl, c.sizesWindow, c.held));
    backend_ = backend.get();
    engine_ = std::make_unique<Engine>(std::move(backend), config);
    started_ = engine_->start(&error_);
  }
  ~HostedEngine() {
    engine_.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  Engine& engine() { return *engine_; }
  SdlBackend& backend() { return *backend_; }
  bool started() const { return started_; }
  const std::string& error() const { return error_; }
  bool glAnswerKept() const {
    return std::filesystem::exists(folder_ / "state" / "kiln_gl_renderer.txt");
  }
  Told told;

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  std::filesystem::path folder_;
  SdlBackend* backend_ = nullptr;
  std::unique_ptr<Engine> engine_;
  bool started_ = false;
  std::string error_;
};

TEST(SdlHost, AutoDrawsWithTheHostsOwnGlWhereThereIsOneAndAsksNoDriver) {
  // One engine at a time: SDL is the process's own. The desktop's "auto" asks the driver
  // first (a child process, for the next start) and draws in software until it knows; a host's
  // own GL is drawn with at once, a host without one draws in software; asked for software, a
  // host's GL is not used.
  struct Case {
    const char* renderer;
    std::optional<bool> ownGl;
    const char* drawnWith;
  };
  const Case cases[] = {{"auto", std::nullopt, "software"},
                        {"auto", true, "opengl"},
                        {"auto", false, "software"},
                        {"software", true, "software"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.renderer) + (c.ownGl ? (*c.ownGl ? " own GL" : " no GL") : ""));
    HostedEngine e({.renderer = c.renderer, .ownGl = c.ownGl});
    ASSERT_TRUE(e.started()) << e.error();
    EXPECT_EQ(e.backend().rendererName(), c.drawnWith);
    if (!c.ownGl) continue;
    e.engine().loop().turn();  // the first frame, after which the desktop would ask
    EXPECT_FALSE(e.glAnswerKept()) << "no driver was asked, and nothing kept";
  }
}

TEST(SdlHost, TheWayTheHostSaysTheDeviceIsHeldAtStartCountsWhereItAgrees) {
  struct Case {
    bool landscape;
    std::optional<std::string> held;
    const char* start;
  };
  const Case cases[] = {
      {false, std::nullopt, "portrait"},
      {true, std::nullopt, "landscapeRight"},
      {true, "landscapeLeft", "landscapeLeft"},
      {false, "portraitUpsideDown", "portraitUpsideDown"},
      // Laid out for the other shape than the host's (a size given by hand): the usual start.
      {true, "portrait", "landscapeRight"},
      {false, "landscapeLeft", "portrait"},
  };
  for (const auto& c : cases) {
    HostedEngine e({.renderer = "software", .landscape = c.landscape, .held = c.held});
    ASSERT_TRUE(e.started()) << e.error();
    EXPECT_EQ(e.engine().events().startOrientation(), c.start) << c.held.value_or("-");
    EXPECT_EQ(e.engine().events().currentOrientation(), c.start) << c.held.value_or("-");
  }
}

TEST(SdlHost, AWindowTheHostSizesIsNotResizedWhenTheDeviceTurns) {
  for (bool sizes : {false, true}) {
    SCOPED_TRACE(sizes ? "host-sized" : "desktop");
    HostedEngine e({.renderer = "software", .sizesWindow = sizes});
    ASSERT_TRUE(e.started()) << e.error();
    e.engine().loop().turn();
    EXPECT_EQ(e.told.windowW, 100);
    EXPECT_EQ(e.told.windowH, 160);
    e.engine().orient("landscapeRight");
    e.engine().loop().turn();
    EXPECT_EQ(e.told.drawnTurns.back(), 1) << "the content is shown turned either way";
    EXPECT_EQ(e.told.windowW, sizes ? 100 : 160);
    EXPECT_EQ(e.told.windowH, sizes ? 160 : 100);
  }
}

TEST(SdlHost, TheHostHearsEachTurnAndTheTextInputGoingOnAndOff) {
  HostedEngine e({.renderer = "software"});
  ASSERT_TRUE(e.started()) << e.error();
  EXPECT_TRUE(e.told.started);
  for (int i = 0; i < 3; ++i) e.engine().loop().turn();
  EXPECT_EQ(e.told.polls, 3);
  EXPECT_EQ(e.told.drawnTurns.size(), 3u);

  auto box = TextBox::create(defaultTextBoxDef());
  e.engine().stage().root()->insert(box);
  e.engine().keyboard().setFocus(box);
  box->removeSelf();  // its screen went, and the keyboard with it
  EXPECT_EQ(e.told.textInput, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace kiln
