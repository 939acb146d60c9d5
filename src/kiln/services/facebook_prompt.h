// The prompt of the Facebook login for devices: over everything else, a panel that tells the
// player the address to visit and the code to enter there, with a Cancel control. Touches
// anywhere on the screen stop at it while it is shown.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kiln/display/group.h"

namespace kiln {

class Stage;

class FacebookPrompt {
 public:
  // Shows the prompt in the stage's popups layer; `onCancel` runs when Cancel is tapped.
  FacebookPrompt(Stage& stage, const std::string& address, const std::string& userCode,
                 std::function<void()> onCancel);
  // Removes it from the display, if it is still there.
  ~FacebookPrompt();
  FacebookPrompt(const FacebookPrompt&) = delete;
  FacebookPrompt& operator=(const FacebookPrompt&) = delete;

  const GroupRef& group() const { return group_; }

 private:
  GroupRef group_;
};

}  // namespace kiln
