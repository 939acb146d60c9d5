// A seeded random user: each action is a few script lines (taps at random points and on the
// controls shown, drags, touches, keys, turns, tilts, pauses, and typing into a focused box), so
// that a run is replayed exactly from its seed, or from the script it wrote.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "kiln/display/group.h"
#include "kiln/display/stage.h"

namespace monkey {

// The automation ids of the objects shown now, each once, in drawing order.
inline std::vector<std::string> shownIds(const kiln::Stage& stage) {
  std::vector<std::string> ids;
  auto visit = [&](auto& self, const kiln::DisplayObjectRef& node) -> void {
    if (!node->isVisible()) return;
    if (!node->id().empty() && std::find(ids.begin(), ids.end(), node->id()) == ids.end())
      ids.push_back(node->id());
    if (node->type() == kiln::ObjectType::Group)
      for (const auto& child : static_cast<const kiln::Group&>(*node).children()) self(self, child);
  };
  visit(visit, stage.root());
  return ids;
}

class User {
 public:
  explicit User(std::uint64_t seed) : random_(seed) {}

  // The script lines of the next action on a stage of this size, given the ids shown now and
  // whether a text box has the keyboard focus (then a third of the actions type into it; without
  // one the draws are those of a monkey that never types, so older seeds replay as they did).
  std::vector<std::string> nextAction(double width, double height,
                                      const std::vector<std::string>& ids, bool typing = false) {
    w_ = width;
    h_ = height;
    if (typing && below(3) == 0) return {"type " + words()};
    switch (pick()) {
      case Kind::Tap: return {"tap " + point()};
      case Kind::TapId:
        if (ids.empty()) return {"tap " + point()};
        return {"tap-id " + ids[below(ids.size())]};
      case Kind::Drag: return {"drag " + point() + " " + point() + " " + number(below(800))};
      case Kind::Touch: return touch();
      case Kind::Key: return {"key " + key()};
      case Kind::Orient: return {"orient " + orientation()};
      case Kind::Tilt: return {"tilt " + decimal(-1.2, 1.2) + " " + decimal(-1.2, 1.2)};
      case Kind::Wait:
        // Mostly a moment; now and then long enough for a screen to move on by itself.
        return {"wait " + number(below(20) == 0 ? 1000 + below(8000) : below(400))};
    }
    return {};
  }

 private:
  enum class Kind { Tap, TapId, Drag, Touch, Key, Orient, Tilt, Wait };
  struct Weight {
    Kind kind;
    unsigned weight;
  };
  static constexpr Weight kWeights[] = {
      {Kind::Tap, 22}, {Kind::TapId, 16}, {Kind::Drag, 8}, {Kind::Touch, 8},
      {Kind::Key, 10}, {Kind::Orient, 4}, {Kind::Tilt, 8}, {Kind::Wait, 24},
  };

  // Plain arithmetic on the generator: the standard distributions differ between libraries,
  // and a seed must give the same run everywhere.
  std::uint64_t below(std::uint64_t n) { return random_() % n; }
  double between(double a, double b) {
    return a + (b - a) * static_cast<double>(random_() >> 11) * 0x1.0p-53;
  }

  Kind pick() {
    unsigned total = 0;
    for (const auto& w : kWeights) total += w.weight;
    auto at = below(total);
    for (const auto& w : kWeights) {
      if (at < w.weight) return w.kind;
      at -= w.weight;
    }
    return Kind::Wait;
  }
  static std::string number(std::uint64_t n) { return std::to_string(n); }
  std::string decimal(double a, double b) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", between(a, b));
    return text;
  }
  std::string point() {
    return number(below(static_cast<std::uint64_t>(w_))) + " " +
           number(below(static_cast<std::uint64_t>(h_)));
  }
  std::vector<std::string> touch() {
    std::vector<std::string> lines{"touch began " + point()};
    for (auto moves = below(4); moves > 0; --moves) {
      lines.push_back("wait " + number(below(100)));
      lines.push_back("touch moved " + point());
    }
    lines.push_back(std::string("touch ") + (below(8) == 0 ? "cancelled " : "ended ") + point());
    return lines;
  }
  std::string key() {
    static const char* const kOthers[] = {"volumeUp", "volumeDown", "search", "a", "return"};
    auto roll = below(10);
    if (roll < 4) return "back";
    if (roll < 7) return "menu";
    return kOthers[below(std::size(kOthers))];
  }
  // One to three short words, now and then ending with the Enter key.
  std::string words() {
    std::string out;
    for (auto n = 1 + below(3); n > 0; --n) {
      if (!out.empty()) out += ' ';
      for (auto letters = 2 + below(6); letters > 0; --letters)
        out += static_cast<char>('a' + below(26));
    }
    if (below(4) == 0) out += "\\n";
    return out;
  }
  std::string orientation() {
    static const char* const kTurns[] = {"portrait", "portraitUpsideDown", "landscapeLeft",
                                         "landscapeRight"};
    return kTurns[below(std::size(kTurns))];
  }

  std::mt19937_64 random_;
  double w_ = 0, h_ = 0;
};

}  // namespace monkey
