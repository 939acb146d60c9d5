// A tiny kiln program for the end-to-end runs: a screen with every kind of display object and a
// button that turns green when tapped, driven by a script on the SDL backend.
//   kiln_demo [--offscreen] [--renderer gl|software] --script FILE
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "kiln/backend/backends.h"
#include "kiln/display/group.h"
#include "kiln/display/shapes.h"
#include "kiln/display/text.h"
#include "kiln/engine.h"
#include "kiln/script/script.h"

namespace {

// Fills the stage with the demo's one screen, which main then plays a script against. main reads
// the options, parses the script, makes the backend and starts the engine before calling this, and
// runs the script last, when the button is there to tap. A failure on the way is told on standard
// error and ends the program with a nonzero status.
void buildScreen(kiln::Engine& engine) {
  auto root = engine.stage().root();
  auto background = std::make_shared<kiln::Rect>(480, 800);
  background->setPosition(240, 400);
  background->setFill(kiln::Colour::rgb255(30, 40, 90));
  root->insert(background);
  auto road = std::make_shared<kiln::Line>(kiln::Point{40, 700}, kiln::Point{440, 300});
  road->setColour({1, 1, 1, 1});
  road->setStrokeWidth(12);
  root->insert(road);
  auto title = std::make_shared<kiln::Text>("Turn left!", kiln::TextStyle{"", 40, true});
  title->setPosition(240, 80);
  root->insert(title);
  auto group = std::make_shared<kiln::Group>();
  // The end-to-end scripts tap at 240 500, this very point, so the two must change together.
  group->setPosition(240, 500);
  group->setRotation(15);
  group->setAlpha(0.8);
  root->insert(group);
  // The button: red until tapped.
  auto button = std::make_shared<kiln::Rect>(200, 80, 20);
  button->setFill({1, 0, 0, 1});
  button->setStroke({1, 1, 1, 1}, 4);
  button->addEventListener("tap", [button](kiln::TouchEvent&) {
    // Seen through the group's alpha, green comes to about 0.8 * 255 + 0.2 * 40 = 212 and red to
    // 0.2 * 30 = 6; the test wants above 150 and below 100.
    button->setFill({0, 1, 0, 1});
    return true;
  });
  group->insert(button);
}

}  // namespace

int main(int argc, char** argv) {
  kiln::BackendChoice choice;
  std::string scriptPath;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--offscreen") {
      choice.offscreen = true;
    } else if (a == "--renderer" && i + 1 < argc) {
      choice.renderer = argv[++i];
    } else if (a == "--script" && i + 1 < argc) {
      scriptPath = argv[++i];
    } else {
      // Also reached by --renderer or --script as the last argument, with no value after it.
      std::fprintf(stderr, "kiln_demo: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  std::ifstream in(scriptPath);
  std::stringstream text;
  text << in.rdbuf();
  auto script = kiln::parseScript(text.str());
  // Without --script no path is set and the open fails, so a script is required in practice.
  if (!in || !script.ok()) {
    std::fprintf(stderr, "kiln_demo: cannot run script %s %s\n", scriptPath.c_str(),
                 script.error.c_str());
    return 2;
  }
  std::string error;
  auto backend = kiln::makeBackend(choice, &error);
  if (!backend) {
    std::fprintf(stderr, "kiln_demo: %s\n", error.c_str());
    return 1;
  }
  kiln::EngineConfig config;
  config.device.appName = "kiln_demo";
  kiln::Engine engine(std::move(backend), config);
  if (!engine.start(&error)) {
    std::fprintf(stderr, "kiln_demo: %s\n", error.c_str());
    return 1;
  }
  buildScreen(engine);
  auto result = kiln::runScript(engine, script.commands, {});
  if (result.status != 0) std::fprintf(stderr, "kiln_demo: %s\n", result.message.c_str());
  return result.status;
}
