/*
 * Checks the script language in three stages: parsing a whole text, reading it command by command
 * from a stream or file, and running the commands on a headless engine. parseScript gives all the
 * commands or none, with the number of the line that failed, while the readers hand out commands
 * until they meet a bad line. The run tests pass parsed commands to runScript, then look at what
 * the listeners, the engine's clock and the text box hold. Waits and drags move that clock, so the
 * expected times follow from the script's own numbers.
 */
#include "kiln/script/script.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "kiln/display/shapes.h"
#include "kiln/widgets/text_box.h"
#include "support/headless_engine.h"

namespace kiln {
namespace {

TEST(ScriptParse, ReadsEveryCommandAndSkipsComments) {
  auto s = parseScript(
      "# a comment\n"
      "wait 100\n"
      "\n"
      "tap 10 20  # trailing\n"
      "tap-id nagButton\n"
      "touch moved 1 2\n"
      "drag 0 0 100 100 250\n"
      "key back\n"
      "orient landscapeLeft\n"
      "tilt 0.5 -1\n"
      "type Hello there # not a comment\\n\n"
      "shot out.png\n"
      "expect-scene main\n"
      "quit\n");
  ASSERT_TRUE(s.ok()) << s.error;
  ASSERT_EQ(s.commands.size(), 12u);
  EXPECT_EQ(s.commands[0].line, 2);
  EXPECT_EQ(s.commands[1].args, (std::vector<std::string>{"10", "20"}));
  // For type the '#' belongs to the text, and \n is still a backslash and an n here; it turns into
  // an Enter key only when the command runs.
  EXPECT_EQ(s.commands[8].args[0], "Hello there # not a comment\\n");
}

TEST(ScriptParse, ALineThatCannotBeReadNamesItsNumber) {
  struct Case {
    const char* text;
    int line;
  } cases[] = {
      {"wait 10\njump 1\n", 2},
      {"wait\n", 1},
      {"wait -5\n", 1},
      {"tap 1\n", 1},
      {"tap one two\n", 1},
      {"touch pressed 1 2\n", 1},
      {"#c\n\norient sideways\n", 3},
      {"shot out.jpg\n", 1},
      {"quit now\n", 1},
      {"type\n", 1},
      {"drag 1 2 3 4\n", 1},
      {"wait 1e999\n", 1},
  };
  for (const auto& c : cases) {
    auto s = parseScript(c.text);
    EXPECT_EQ(s.errorLine, c.line) << c.text;
    EXPECT_EQ(s.error.rfind("line " + std::to_string(c.line) + ":", 0), 0u) << s.error;
    EXPECT_TRUE(s.commands.empty());
  }
}

// The limits themselves are allowed: 86400000 reads and half a millisecond more does not. nan
// compares false with both bounds, so a check for too small or too large alone would let it pass.
TEST(ScriptParse, ValuesReadUpToTheirLimitsAndNotBeyond) {
  struct Case {
    const char* text;
    const char* error;  // nullptr: it reads
  } cases[] = {
      {"wait 86400000\n", nullptr},
      {"wait 86400000.5\n", "wait takes milliseconds from 0 to 86400000 (a day)"},
      {"wait 1e15\n", "wait takes milliseconds from 0 to 86400000"},
      {"wait -0.001\n", "wait takes milliseconds from 0"},
      {"wait inf\n", "wait takes milliseconds"},
      {"wait nan\n", "wait takes milliseconds"},
      {"drag 0 0 10 10 86400000\n", nullptr},
      {"drag 0 0 10 10 1e11\n", "drag takes milliseconds from 0 to 86400000"},
      {"drag 0 0 10 10 -1\n", "drag takes milliseconds from 0"},
      {"drag -100000 0 100000 0 10\n", nullptr},
      {"drag 0 0 100001 0 10\n", "coordinate '100001' is beyond 100000 either way"},
      {"tap 100000 -100000\n", nullptr},
      {"tap 0 -1e300\n", "coordinate '-1e300' is beyond 100000 either way"},
      {"touch began 1e9 0\n", "coordinate '1e9' is beyond 100000 either way"},
      {"tilt 100 -100\n", nullptr},
      {"tilt 0 100.5\n", "gravity '100.5' is beyond 100 either way"},
  };
  for (const auto& c : cases) {
    auto s = parseScript(std::string("wait 1\n") + c.text);
    if (!c.error) {
      EXPECT_TRUE(s.ok()) << c.text << s.error;
      continue;
    }
    EXPECT_EQ(s.errorLine, 2) << c.text;
    EXPECT_EQ(s.error.rfind(std::string("line 2: ") + c.error, 0), 0u) << s.error;
    EXPECT_TRUE(s.commands.empty());
  }
}

TEST(ScriptRun, DrivesTheEngineAndChecksTheScene) {
  auto engine = testing::makeHeadlessEngine();
  auto button = std::make_shared<Rect>(40, 40);
  button->setPosition(100, 100);
  button->setId("ok");
  engine->stage().root()->insert(button);
  std::vector<double> taps;
  button->addEventListener("tap", [&](TouchEvent&) {
    taps.push_back(engine->now());
    return true;
  });
  std::string scene = "splash";
  // Due exactly when the script's waits end, 100 + 400 = 500, so expect-scene passes only if a
  // timer due at the end of a wait has fired before the next command runs.
  engine->timers().after(500, [&] { scene = "main"; });
  ScriptHooks hooks{.currentScene = [&] { return scene; }};

  auto s = parseScript("wait 100\ntap-id ok\nwait 400\nexpect-scene main\ntap 100 100\n");
  ASSERT_TRUE(s.ok());
  auto r = runScript(*engine, s.commands, hooks);
  EXPECT_EQ(r.status, 0) << r.message;
  EXPECT_EQ(taps, (std::vector<double>{100, 500}));

  auto bad = parseScript("expect-scene about\n");
  r = runScript(*engine, bad.commands, hooks);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.message.find("'about'"), std::string::npos);
  EXPECT_NE(r.message.find("'main'"), std::string::npos);

  // Unlike tap-shown below, tap-id fails the run when nothing has the id.
  auto missing = parseScript("tap-id nothing\n");
  EXPECT_EQ(runScript(*engine, missing.commands, hooks).status, 1);

  // tap-shown taps what is shown and passes over what is not, or no longer.
  auto shown = parseScript("tap-shown ok\ntap-shown nothing\n");
  ASSERT_TRUE(shown.ok()) << shown.error;
  EXPECT_EQ(runScript(*engine, shown.commands, hooks).status, 0);
  button->setVisible(false);
  EXPECT_EQ(runScript(*engine, parseScript("tap-shown ok\n").commands, hooks).status, 0);
  // One more tap, again at 500 because the clock has not moved since the first script; the hidden
  // button and the unknown id added none.
  EXPECT_EQ(taps, (std::vector<double>{100, 500, 500}));
}

TEST(ScriptReader, ReadsALineAtATimeAndStopsAtTheFirstThatDoesNotRead) {
  // "wait 10" and its newline take 8 bytes, which is where the stream has to stand after the first
  // read.
  std::istringstream in("wait 10\n\n# note\ntap 1 2\njump\nwait 5\n");
  ScriptReader reader(in);
  ScriptCommand c;
  ASSERT_TRUE(reader.next(&c));
  EXPECT_EQ(c.verb, "wait");
  // Nothing past the line at hand was read.
  EXPECT_EQ(in.tellg(), std::streampos(8));
  ASSERT_TRUE(reader.next(&c));
  EXPECT_EQ(c.line, 4);
  EXPECT_FALSE(reader.next(&c));
  EXPECT_EQ(reader.errorLine(), 5);
  EXPECT_EQ(reader.error(), "line 5: unknown command 'jump': jump");
  EXPECT_FALSE(reader.next(&c));  // and stays stopped
  EXPECT_EQ(reader.commandsRead(), 2u);
}

TEST(ScriptReader, ReadsUpToItsByteLimitAndNotOnePast) {
  const std::string text = "wait 1\nwait 2\n";  // 14 bytes
  // At 14 bytes both commands read. At 13 the first still does, since its 7 bytes fit, and the
  // second stops the reader with an error, not a quiet end of input.
  for (std::size_t limit : {text.size(), text.size() - 1}) {
    std::istringstream in(text);
    ScriptReader reader(in, limit);
    ScriptCommand c;
    int read = 0;
    while (reader.next(&c)) ++read;
    EXPECT_EQ(read, limit == text.size() ? 2 : 1) << limit;
    // next returns false both at the end of the input and on an error, so ok is what tells them
    // apart.
    EXPECT_EQ(reader.ok(), limit == text.size()) << reader.error();
    if (!reader.ok()) {
      EXPECT_EQ(reader.error(), "line 2: the script is larger than 13 bytes");
    }
  }
}

TEST(ScriptFile, StreamsAFileAndRefusesWhatIsNotOne) {
  namespace fs = std::filesystem;
  fs::path root = fs::path(::testing::TempDir()) / "script_file_test";
  // Clears what an earlier run may have left, because mkfifo fails when the path already exists.
  fs::remove_all(root);
  fs::create_directories(root);
  auto write = [&](const char* name, const std::string& text) {
    std::ofstream(root / name) << text;
    return (root / name).string();
  };
  std::string good = write("good.txt", "wait 1\ntap 2 3\nquit\n");
  std::string bad = write("bad.txt", "wait 1\n\nwait soon\n");
  std::string fifo = (root / "fifo").string();
  // Opening a pipe for reading normally blocks until something opens it for writing, so code that
  // opened it like a plain file would hang this test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  std::string error;
  EXPECT_EQ(checkScriptFile(good, 1000, &error), std::optional<std::size_t>(3)) << error;
  EXPECT_FALSE(checkScriptFile(bad, 1000, &error));
  EXPECT_EQ(error.rfind(bad + ": line 3: wait takes milliseconds", 0), 0u) << error;

  // good.txt holds 20 bytes, so a limit of 10 refuses it at open, before any command is handed
  // out.
  struct Case {
    std::string path;
    std::size_t maxBytes;
    const char* why;
  } refused[] = {
      {root.string(), 1000, "it is a folder"},
      {fifo, 1000, "it is not a regular file"},
      {(root / "missing").string(), 1000, "No such file or directory"},
      {good, 10, "it is larger than 10 bytes"},
  };
  for (const auto& c : refused) {
    ScriptFile file;
    EXPECT_FALSE(file.open(c.path, c.maxBytes, &error)) << c.path;
    EXPECT_EQ(error, "cannot read script " + c.path + ": " + c.why);
    EXPECT_FALSE(checkScriptFile(c.path, c.maxBytes, &error));
  }

  // Read as it runs: the bad line is reached after the commands before it.
  ScriptFile file;
  // checkScriptFile refused this same file; open does not report its bad line, so the first
  // command still comes out.
  ASSERT_TRUE(file.open(bad, 1000, &error)) << error;
  ScriptCommand c;
  EXPECT_TRUE(file.next(&c));
  EXPECT_EQ(file.error(), "");
  EXPECT_FALSE(file.next(&c));
  EXPECT_EQ(file.error().rfind(bad + ": line 3: ", 0), 0u) << file.error();
  fs::remove_all(root);
}

TEST(ScriptRun, DragMovesInFrameStepsAndKeysReachListeners) {
  auto engine = testing::makeHeadlessEngine();
  // Positions are centres, so the pad covers 0 to 480 by 0 to 800 and the drag starts on its
  // corner.
  auto pad = std::make_shared<Rect>(480, 800);
  pad->setPosition(240, 400);
  engine->stage().root()->insert(pad);
  std::vector<std::string> phases;
  pad->addEventListener("touch", [&](TouchEvent& e) {
    phases.push_back(e.phase);
    return true;
  });
  std::vector<std::string> keys;
  engine->events().onKey([&](const KeyEvent& k) {
    keys.push_back(k.keyName + ":" + k.phase);
    return true;
  });
  auto s = parseScript("drag 0 0 100 0 50\nkey back\n");
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(runScript(*engine, s.commands, {}).status, 0);
  EXPECT_EQ(phases, (std::vector<std::string>{"began", "moved", "moved", "moved", "ended"}));
  // The drag spends its full 50 ms of engine time and the key press adds none.
  EXPECT_EQ(engine->now(), 50);
  EXPECT_EQ(keys, (std::vector<std::string>{"back:down", "back:up"}));
}

TEST(ScriptRun, TypeEntersKeystrokesIntoTheFocusedBoxAndFailsWithoutOne) {
  auto engine = testing::makeHeadlessEngine();
  TextBoxDef def = defaultTextBoxDef();
  def.id = "textBox";
  auto box = TextBox::create(def);
  engine->stage().root()->insert(box);
  int keys = 0;
  engine->events().onKey([&](const KeyEvent&) {
    ++keys;
    return true;
  });

  // The box is on the stage but has not been tapped, so nothing has the focus and the command
  // fails.
  auto none = runScript(*engine, parseScript("type lost\n").commands, {});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.message, "line 1: no text box has the keyboard focus");

  struct Case {
    const char* line;  // as written in the script
    const char* text;  // what the box then holds
  } cases[] = {
      {"type Hello there", "Hello there"},
      {"type one\\ntwo\\n", "one\ntwo\n"},            // \n is the Enter key
      {"type a # b", "a # b"},                        // the rest of the line, '#' too
      {"type back\\\\slash \\x", "back\\slash \\x"},  // \\ is one backslash
      {"type café ✓", "café ✓"},
      {"type   two first", "  two first"},  // one space ends the verb; the others are typed
  };
  for (const auto& c : cases) {
    box->setText("");
    auto s = parseScript(std::string("tap-id textBox\n") + c.line + "\n");
    ASSERT_TRUE(s.ok()) << s.error;
    auto r = runScript(*engine, s.commands, {});
    EXPECT_EQ(r.status, 0) << c.line << ": " << r.message;
    EXPECT_EQ(box->text(), c.text) << c.line;
  }
  // The keystrokes, Enter among them, went to the box alone.
  EXPECT_EQ(keys, 0);
  engine->keyboard().clearFocus();
  auto after = runScript(*engine, parseScript("type more\n").commands, {});
  EXPECT_EQ(after.status, 1);
  EXPECT_EQ(box->text(), "  two first");  // what the last case typed
}

}  // namespace
}  // namespace kiln
