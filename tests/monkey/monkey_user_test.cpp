// The monkey types only into a focused box, and what it types runs as a script does.
#include "monkey_user.h"

#include <gtest/gtest.h>

#include "../support/headless_engine.h"
#include "kiln/script/script.h"
#include "kiln/widgets/text_box.h"

namespace monkey {
namespace {

// Runs 300 actions with typing off, then 300 with it on, against a focused text box on a headless
// engine. Lines that type are parsed and run as a script, and each must make the box's text
// longer.
TEST(MonkeyUser, TypesWordsIntoAFocusedBoxAndNeverWithoutOne) {
  auto engine = kiln::testing::makeHeadlessEngine();
  auto box = kiln::TextBox::create(kiln::defaultTextBoxDef());
  engine->stage().root()->insert(box);
  engine->keyboard().setFocus(box);
  for (bool typing : {false, true}) {
    User user(3);
    int typed = 0;
    for (int i = 0; i < 300; ++i)
      for (const auto& line : user.nextAction(480, 800, {}, typing)) {
        // Other actions are not run, so none can take the focus away.
        if (line.rfind("type ", 0) != 0) continue;
        ++typed;
        auto script = kiln::parseScript(line);
        ASSERT_TRUE(script.ok()) << script.error;
        std::size_t before = box->text().size();
        auto result = kiln::runScript(*engine, script.commands, {});
        EXPECT_EQ(result.status, 0) << line << ": " << result.message;
        EXPECT_GT(box->text().size(), before) << line;
      }
    // Without these counts the loop would pass having typed nothing.
    if (typing)
      EXPECT_GT(typed, 50);
    else
      EXPECT_EQ(typed, 0);
  }
}

}  // namespace
}  // namespace monkey
