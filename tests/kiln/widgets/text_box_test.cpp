// The text box on the headless backend, whose type is a fixed 11 units a character at size 20
// (0.55 of the size) and 23.4 high: typing, the editing keys, wrapping, scrolling, the byte cap
// and the keyboard focus.
#include "kiln/widgets/text_box.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "../../support/headless_engine.h"
#include "kiln/script/script.h"

namespace kiln {
namespace {

using Lines = std::vector<std::string>;

constexpr double kChar = 11;  // one character's width at size 20
constexpr double kPadding = 4;

// Ten characters to a line and three lines to the height.
TextBoxDef tenByThree() {
  TextBoxDef def = defaultTextBoxDef();
  def.width = 10 * kChar + 2 * kPadding + TextBox::kCaretWidth;
  def.height = 80;
  def.size = 20;
  def.padding = kPadding;
  def.id = "textBox";
  return def;
}

class TextBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = testing::makeHeadlessEngine();
    box = add(tenByThree(), 0, 0);
  }
  std::shared_ptr<TextBox> add(TextBoxDef def, double x, double y) {
    auto b = TextBox::create(std::move(def));
    b->setPosition(x, y);
    engine->stage().root()->insert(b);
    return b;
  }
  void tapOn(const TextBox& b) {
    Point c = b.contentBounds().centre();
    engine->tap(c.x, c.y);
  }
  bool textInput() const {
    return static_cast<HeadlessBackend&>(engine->backend()).textInputActive();
  }
  std::unique_ptr<Engine> engine;
  std::shared_ptr<TextBox> box;
};

TEST_F(TextBoxTest, TypingEnterAndBackspaceEditTheEndOfTheText) {
  tapOn(*box);
  EXPECT_TRUE(engine->typeText("Hi "));
  EXPECT_TRUE(engine->typeText("thé"));
  EXPECT_TRUE(engine->editKey(EditKey::Return));
  EXPECT_TRUE(engine->typeText("x"));
  EXPECT_EQ(box->text(), "Hi thé\nx");
  EXPECT_EQ(box->lines(), (Lines{"Hi thé", "x"}));
  // Backspace takes one character whatever its length in bytes, and the newline is one.
  struct Case {
    const char* text;
    const char* left;
  } cases[] = {{"abc", "ab"}, {"aé", "a"}, {"a€", "a"}, {"a\xF0\x9F\x98\x80", "a"},
               {"a\n", "a"},  {"é", ""},   {"", ""}};
  for (const auto& c : cases) {
    box->setText(c.text);
    EXPECT_TRUE(engine->editKey(EditKey::Backspace));
    EXPECT_EQ(box->text(), c.left) << c.text;
  }
}

TEST_F(TextBoxTest, LinesBreakAtSpacesWithinTheWidthAndLongWordsBreakBetweenCharacters) {
  struct Case {
    const char* text;
    Lines lines;
  } cases[] = {
      {"", {""}},
      {"hello world again", {"hello", "world", "again"}},
      {"tenletters", {"tenletters"}},                   // exactly the width
      {"elevenchars", {"elevenchar", "s"}},             // one past it
      {"hi aaaaaaaaaaaa", {"hi", "aaaaaaaaaa", "aa"}},  // a long word starts a line
      {"one\n\ntwo\n", {"one", "", "two", ""}},         // every newline starts a line
      {"ab   ", {"ab   "}},                             // the caret follows end spaces
      {"a b c d e f g", {"a b c d e", "f g"}},
      {"éééééééééééé", {"éééééééééé", "éé"}},  // breaks between characters
      {"  indented", {"  indented"}},
  };
  for (const auto& c : cases) {
    box->setText(c.text);
    EXPECT_EQ(box->lines(), c.lines) << c.text;
  }
  box->setText("a very long line of words that wraps round and round and round");
  for (std::size_t i = 0; i < box->shownLineCount(); ++i)
    EXPECT_LE(box->shownLine(i).width(), 10 * kChar) << box->shownLine(i).text();
}

TEST_F(TextBoxTest, TypingWrapsAsTheWholeTextWould) {
  // A box re-wraps only its last lines as it is typed into: any run of keystrokes must end
  // where wrapping the whole text ends.
  tapOn(*box);
  std::mt19937 random(7);
  const char* const pieces[] = {"a", "bb", " ", "é", "\n", "longlonglongword", "  "};
  auto measure = [](std::string_view t) {
    return estimateText({.font = "", .size = 20}, std::string(t)).width;
  };
  for (int i = 0; i < 600; ++i) {
    if (random() % 3 == 0) {
      engine->editKey(EditKey::Backspace);
    } else {
      std::string piece = pieces[random() % std::size(pieces)];
      if (piece == "\n")
        engine->editKey(EditKey::Return);
      else
        engine->typeText(piece);
    }
    auto whole = wrapText(box->text(), 10 * kChar, measure);
    Lines expected;
    for (const auto& l : whole) expected.push_back(box->text().substr(l.begin, l.end - l.begin));
    ASSERT_EQ(box->lines(), expected) << "after keystroke " << i << " text '" << box->text() << "'";
  }
}

TEST_F(TextBoxTest, TheCaretsLineStaysShownAsLinesScrollAwayAtTheTop) {
  tapOn(*box);
  ASSERT_EQ(box->shownLineCount(), 3u);
  EXPECT_TRUE(box->caret().isVisible());
  EXPECT_DOUBLE_EQ(box->caret().x(), kPadding);
  engine->typeText("one two three four five");  // one two / three four / five
  EXPECT_EQ(box->firstShownLine(), 0u);
  EXPECT_EQ(box->shownLine(2).text(), "five");
  EXPECT_DOUBLE_EQ(box->caret().x(), kPadding + 4 * kChar);
  EXPECT_DOUBLE_EQ(box->caret().y(), box->shownLine(2).y());
  engine->editKey(EditKey::Return);
  engine->typeText("six");
  EXPECT_EQ(box->firstShownLine(), 1u);
  EXPECT_EQ(box->shownLine(0).text(), "three four");
  EXPECT_EQ(box->shownLine(2).text(), "six");
  EXPECT_DOUBLE_EQ(box->caret().y(), box->shownLine(2).y());
  EXPECT_DOUBLE_EQ(box->caret().x(), kPadding + 3 * kChar);
  // Spaces past the width would take the caret out of the box: it waits at the edge.
  box->setText("tenletters    ");
  EXPECT_LE(box->caret().x() + TextBox::kCaretWidth, box->background().width() - kPadding);
  // Deleting brings the lines back down.
  box->setText("1\n2\n3\n4");
  EXPECT_EQ(box->firstShownLine(), 1u);
  engine->editKey(EditKey::Backspace);
  engine->editKey(EditKey::Backspace);
  EXPECT_EQ(box->firstShownLine(), 0u);
  EXPECT_EQ(box->shownLine(0).text(), "1");
}

TEST_F(TextBoxTest, TextStopsGrowingAtTheCapAndBrokenUtf8IsDropped) {
  tapOn(*box);
  const std::size_t cap = TextBox::kMaxBytes;
  struct Case {
    std::size_t before;  // bytes already there
    std::string typed;
    std::size_t after;
  } cases[] = {
      {0, std::string(cap, 'a'), cap},      // a paste of the limit
      {0, std::string(cap + 1, 'a'), cap},  // one past it
      {cap, "b", cap},                      // nothing more once full
      {cap - 1, "b", cap},                  // the last byte
      {cap - 1, "é", cap - 1},              // no half a character
      {cap - 3, "éé", cap - 1},
  };
  for (const auto& c : cases) {
    box->setText(std::string(c.before, 'x'));
    engine->typeText(c.typed);
    EXPECT_EQ(box->text().size(), c.after) << c.before << " + " << c.typed.size();
  }
  box->setText(std::string(cap + 50, 'y'));
  EXPECT_EQ(box->text().size(), cap);

  struct Clean {
    const char* typed;
    const char* kept;
  } cleans[] = {
      {"a\xFF"
       "b",
       "ab"},          // a byte no character uses
      {"a\xC3", "a"},  // a character cut short
      {"\xC0\xAF"
       "b",
       "b"},  // an overlong '/'
      {"\xED\xA0\x80"
       "c",
       "c"},  // a surrogate
      {"\xF4\x90\x80\x80"
       "d",
       "d"},  // past U+10FFFF
      {"\x80"
       "e",
       "e"},                      // a stray continuation byte
      {"1\r\n2\r3", "1\n2\n3"},   // carriage returns are newlines
      {"t\tu\x01v\x7F", "t uv"},  // a tab is a space; other controls go
      {"ok ✓ 😀", "ok ✓ 😀"},
  };
  for (const auto& c : cleans) {
    box->setText("");
    engine->typeText(c.typed);
    EXPECT_EQ(box->text(), c.kept) << c.typed;
  }
}

TEST_F(TextBoxTest, ATapFocusesAndClearingTheFocusEndsTextInput) {
  EXPECT_FALSE(engine->typeText("lost"));  // no box has the focus yet
  EXPECT_FALSE(textInput());
  EXPECT_FALSE(box->caret().isVisible());
  tapOn(*box);
  EXPECT_EQ(engine->keyboard().focus(), box);
  EXPECT_TRUE(box->hasFocus());
  EXPECT_TRUE(textInput());
  EXPECT_TRUE(box->caret().isVisible());

  // A tap on another box moves the focus: one box at most has it.
  auto other = add(tenByThree(), 0, 200);
  tapOn(*other);
  EXPECT_EQ(engine->keyboard().focus(), other);
  EXPECT_FALSE(box->hasFocus());
  EXPECT_FALSE(box->caret().isVisible());
  EXPECT_TRUE(textInput());
  engine->typeText("there");
  EXPECT_EQ(other->text(), "there");
  EXPECT_EQ(box->text(), "");

  engine->keyboard().clearFocus();
  EXPECT_FALSE(textInput());
  EXPECT_FALSE(other->caret().isVisible());
  EXPECT_FALSE(engine->typeText("more"));
  EXPECT_FALSE(engine->editKey(EditKey::Backspace));
  EXPECT_EQ(other->text(), "there");
}

TEST_F(TextBoxTest, AReadOnlyBoxTakesNoFocusAndTouchesOnABoxStayThere) {
  int beneath = 0;
  auto under = std::make_shared<Rect>(480, 800);
  under->setPosition(240, 400);
  under->addEventListener("tap", [&](TouchEvent&) {
    ++beneath;
    return true;
  });
  engine->stage().root()->insertAt(0, under);
  box->setEditable(false);
  tapOn(*box);
  EXPECT_EQ(engine->keyboard().focus(), nullptr);
  EXPECT_FALSE(textInput());
  box->setEditable(true);
  tapOn(*box);
  EXPECT_TRUE(box->hasFocus());
  box->setEditable(false);  // made read-only while focused
  EXPECT_FALSE(box->hasFocus());
  EXPECT_FALSE(textInput());
  EXPECT_EQ(beneath, 0);
  engine->tap(400, 700);
  EXPECT_EQ(beneath, 1);
}

TEST_F(TextBoxTest, ABoxThatLeavesTheDisplayDropsTheFocus) {
  struct Case {
    const char* how;
    std::function<void(const std::shared_ptr<TextBox>&, const GroupRef&)> remove;
  } cases[] = {
      {"removed itself", [](auto& b, auto&) { b->removeSelf(); }},
      {"its group removed", [](auto&, auto& g) { g->removeSelf(); }},
      {"taken out of its group", [](auto& b, auto& g) { g->remove(b); }},
  };
  for (const auto& c : cases) {
    auto view = std::make_shared<Group>();
    engine->stage().root()->insert(view);
    auto b = TextBox::create(tenByThree());
    view->insert(b);
    tapOn(*b);
    ASSERT_TRUE(b->hasFocus()) << c.how;
    c.remove(b, view);
    EXPECT_FALSE(engine->typeText("gone")) << c.how;
    EXPECT_EQ(engine->keyboard().focus(), nullptr) << c.how;
    EXPECT_FALSE(b->hasFocus()) << c.how;
    EXPECT_FALSE(textInput()) << c.how;
    EXPECT_EQ(b->text(), "") << c.how;
  }
}

// A prompt that is not text: greyed while the box is empty, never part of what is typed.
TEST_F(TextBoxTest, ThePlaceholderShowsOnlyWhileTheBoxIsEmptyAndIsNeverText) {
  TextBoxDef def = tenByThree();
  def.placeholder = "Tap here";
  box->removeSelf();
  box = add(def, 0, 0);
  EXPECT_EQ(box->text(), "");
  EXPECT_TRUE(box->placeholderText().isVisible());
  EXPECT_EQ(box->placeholderText().text(), "Tap here");
  EXPECT_DOUBLE_EQ(box->placeholderText().colour().r, def.placeholderColour.r);
  EXPECT_NE(box->placeholderText().colour().r, def.textColour.r);
  tapOn(*box);
  EXPECT_EQ(typeKeystrokes(*engine, "Mind"), "");
  EXPECT_EQ(box->text(), "Mind");
  EXPECT_EQ(box->lines(), Lines{"Mind"});
  EXPECT_FALSE(box->placeholderText().isVisible());
  for (int i = 0; i < 4; ++i) engine->editKey(EditKey::Backspace);
  EXPECT_EQ(box->text(), "");
  EXPECT_TRUE(box->placeholderText().isVisible());
  box->setText("x");
  EXPECT_FALSE(box->placeholderText().isVisible());
  box->setText("");
  EXPECT_TRUE(box->placeholderText().isVisible());
  // A box without one shows nothing in its place.
  box->setPlaceholder("");
  EXPECT_FALSE(box->placeholderText().isVisible());
}

TEST_F(TextBoxTest, SelectAllIsHighlightedAndTheNextKeyReplacesIt) {
  struct Case {
    const char* what;
    const char* keys;  // typed after the text and a select-all
    const char* text;
  } cases[] = {
      {"a character", "z", "z"},
      {"Return", "\\n", "\n"},
      {"Backspace", "", ""},
      {"select-all again, then a character", "\\az", "z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    box->setText("");
    tapOn(*box);
    engine->typeText("one two three four");
    ASSERT_EQ(box->lines().size(), 2u);
    EXPECT_FALSE(box->selection().isVisible());
    EXPECT_TRUE(engine->editKey(EditKey::SelectAll));
    EXPECT_TRUE(box->allSelected());
    EXPECT_TRUE(box->selection().isVisible());
    EXPECT_DOUBLE_EQ(box->selection().width(), 10 * kChar);
    EXPECT_DOUBLE_EQ(box->selection().height(), 2 * box->shownLine(0).height());
    if (*c.keys) {
      EXPECT_EQ(typeKeystrokes(*engine, c.keys), "");
    } else {
      engine->editKey(EditKey::Backspace);
    }
    EXPECT_EQ(box->text(), c.text);
    EXPECT_FALSE(box->allSelected());
    EXPECT_FALSE(box->selection().isVisible());
    // The next key edits the end again.
    engine->typeText("!");
    EXPECT_EQ(box->text(), std::string(c.text) + "!");
  }
}

TEST_F(TextBoxTest, TheSelectionGoesWithTheFocusAndAnEmptyBoxSelectsNothing) {
  tapOn(*box);
  engine->editKey(EditKey::SelectAll);
  EXPECT_FALSE(box->allSelected());
  engine->typeText("keep");
  engine->editKey(EditKey::SelectAll);
  ASSERT_TRUE(box->allSelected());
  engine->keyboard().clearFocus();
  EXPECT_FALSE(box->allSelected());
  EXPECT_FALSE(box->selection().isVisible());
  tapOn(*box);
  engine->typeText("s");
  EXPECT_EQ(box->text(), "keeps");
}

}  // namespace
}  // namespace kiln
