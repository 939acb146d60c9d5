// The page's history kept in step with the app, against a browser's history as a list of
// entries (each with the depth its state holds, or none) whose traversals land on a later turn,
// as popstate does, and an app that goes forward, back by its own buttons, and acts or not on
// the back keys it is given.
#include "kiln/backend/web/page_history.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <random>
#include <vector>

namespace kiln {
namespace {

// The browser: entries 0.. of which `current` is shown; the page's own entry is `pageEntry`,
// with whatever came before it (another site) below.
struct Browser {
  std::vector<std::optional<int>> states;
  int current = 0;
  int pageEntry = 0;
  std::deque<int> traversals;             // asked for by the page, each run before the next turn
  std::deque<std::optional<int>> popped;  // landings not yet taken
  bool left = false;                      // went back past the page's own entry

  // The person's back, forward or a pick from the long-press list: -n, +n.
  void personGoes(int steps) { traverse(steps); }

  void traverse(int steps) {
    int to = current + steps;
    if (to < 0 || to >= static_cast<int>(states.size())) return;  // nothing there: no landing
    current = to;
    if (current < pageEntry) {
      left = true;
      return;
    }
    popped.push_back(states[current]);
  }

  void apply(const PageHistory::Step& step) {
    if (step.mark >= 0) states[current] = step.mark;
    if (step.push > 0) {
      ASSERT_EQ(states[current], step.pushFrom) << "pushed from an entry of another depth";
      states.resize(current + 1);  // a push drops the entries ahead
      for (int i = 1; i <= step.push; ++i) states.push_back(step.pushFrom + i);
      current = static_cast<int>(states.size()) - 1;
    }
    if (step.go != 0) traversals.push_back(step.go);
  }

  // Between turns: the page's traversals run.
  void settle() {
    while (!traversals.empty()) {
      traverse(traversals.front());
      traversals.pop_front();
    }
  }
};

// The app: how many backs it can take, and how many of the next back keys it acts on.
struct App {
  int depth = 0;
  int acts = 1000;
  int keys = 0;
  void back() {
    ++keys;
    if (acts > 0 && depth > 0) {
      --acts;
      --depth;
    }
  }
};

class PageHistoryTest : public ::testing::Test {
 protected:
  // A page opened from another site's page: that one, then the page's own entry (no state).
  void SetUp() override {
    browser.states = {std::nullopt, std::nullopt};
    browser.current = browser.pageEntry = 1;
    history.start(std::nullopt);
  }

  // One turn of the loop: the landings taken (each back given to the app), the history
  // following the app; then the browser runs what the page asked for.
  PageHistory::Step turn() {
    while (!browser.popped.empty()) {
      auto landing = browser.popped.front();
      browser.popped.pop_front();
      for (int backs = history.landed(landing); backs > 0; --backs) app.back();
    }
    PageHistory::Step step = history.follow(app.depth);
    browser.apply(step);
    browser.settle();
    return step;
  }
  void turns(int n = 4) {
    for (int i = 0; i < n; ++i) turn();
  }

  // In step: the browser shows the app's entry of the app's depth, every entry of the app's
  // holds its own depth, and nothing is under way.
  void expectInStep() {
    EXPECT_FALSE(browser.left);
    EXPECT_FALSE(history.waiting());
    EXPECT_EQ(browser.current - browser.pageEntry, app.depth);
    for (int i = browser.pageEntry; i < static_cast<int>(browser.states.size()); ++i)
      EXPECT_EQ(browser.states[i], i - browser.pageEntry) << "entry " << i;
  }

  Browser browser;
  App app;
  PageHistory history;
};

TEST_F(PageHistoryTest, EachScreenGoneForwardIntoIsAnEntryAddedInItsTurnAndEachBackOneKey) {
  PageHistory::Step first = turn();
  EXPECT_EQ(first.mark, 0) << "the page's own entry is made the app's entry of depth 0";
  app.depth = 1;  // options
  EXPECT_EQ(turn().push, 1) << "the entry comes in the turn the screen does";
  app.depth = 2;  // the soundboard
  turn();
  expectInStep();
  EXPECT_EQ(browser.states.size(), 4u);

  browser.personGoes(-1);
  turn();
  EXPECT_EQ(app.keys, 1);
  EXPECT_EQ(app.depth, 1);
  browser.personGoes(-1);
  turns();
  EXPECT_EQ(app.keys, 2);
  expectInStep();
  // On the page's own entry, a back leaves the page, and the app hears nothing of it.
  browser.personGoes(-1);
  turns();
  EXPECT_TRUE(browser.left);
  EXPECT_EQ(app.keys, 2);
}

TEST_F(PageHistoryTest, SeveralEntriesGoneBackOverAtOnceAreAsManyKeys) {
  turn();
  for (int d = 1; d <= 3; ++d) {
    app.depth = d;
    turn();
  }
  browser.personGoes(-2);  // from the long-press list
  turns();
  EXPECT_EQ(app.keys, 2);
  EXPECT_EQ(app.depth, 1);
  expectInStep();
}

TEST_F(PageHistoryTest, TheAppsOwnWayBackTakesTheEntriesBackWithoutAKey) {
  turn();
  app.depth = 2;
  EXPECT_EQ(turn().push, 2) << "one entry for each back, even when two come in one turn";
  app.depth = 0;  // the app's BACK buttons, or an advert break's end and another back
  PageHistory::Step back = turn();
  EXPECT_EQ(back.go, -2);
  turns();
  EXPECT_EQ(app.keys, 0) << "the page's own traversal landed: no back key";
  expectInStep();
  // Then the person's back leaves the page.
  browser.personGoes(-1);
  turns();
  EXPECT_TRUE(browser.left);
  EXPECT_EQ(app.keys, 0);
}

TEST_F(PageHistoryTest, WhileItsOwnTraversalIsUnderWayThePageWaitsForItsLanding) {
  turn();
  app.depth = 2;
  turn();
  app.depth = 1;
  browser.apply(history.follow(app.depth));  // asked for; the browser has not run it yet
  ASSERT_TRUE(history.waiting());
  app.depth = 0;
  EXPECT_EQ(history.follow(app.depth).go, 0) << "no second traversal before the first lands";
  browser.settle();
  turns();
  EXPECT_EQ(app.keys, 0);
  expectInStep();
}

TEST_F(PageHistoryTest, AForwardIsNobodysKeyAndIsUndone) {
  turn();
  app.depth = 2;
  turn();
  app.depth = 0;  // the app's own way back: two entries stay ahead
  turns();
  browser.personGoes(+1);
  turns();
  EXPECT_EQ(app.keys, 0);
  expectInStep();
  browser.personGoes(+2);
  turns();
  EXPECT_EQ(app.keys, 0);
  expectInStep();
}

TEST_F(PageHistoryTest, ABackTheAppDoesNotActOnGoesForwardAgainToTheEntryStillThere) {
  turn();
  app.depth = 2;
  turn();
  app.acts = 0;  // nowhere to go, or a change under way
  browser.personGoes(-1);
  turn();
  EXPECT_EQ(app.keys, 1);
  turns();
  expectInStep();
  EXPECT_EQ(browser.states.size(), 4u) << "gone forward to, not added again";
  // One of two backs acted on: the history stands on the entry of the one taken.
  app.acts = 1;
  browser.personGoes(-2);
  turns();
  EXPECT_EQ(app.keys, 3);
  EXPECT_EQ(app.depth, 1);
  expectInStep();
}

TEST_F(PageHistoryTest, AnAppThatWentDeeperThanTheEntriesLeftGoesForwardThenAddsTheRest) {
  turn();
  app.depth = 1;
  turn();
  // The person's back, and in the same turn the app goes two screens on.
  browser.personGoes(-1);
  app.acts = 0;
  app.depth = 3;
  turns(6);
  expectInStep();
}

TEST_F(PageHistoryTest, APersonsBackWhileThePagesOwnTraversalRunsCountsFromWhereItStood) {
  turn();
  app.depth = 2;
  turn();
  app.depth = 1;  // the app's own back
  browser.apply(history.follow(app.depth));
  // The person's back runs first, then the page's: they land on 1 and on 0.
  browser.personGoes(-1);
  browser.settle();
  turns();
  EXPECT_EQ(app.keys, 1);
  EXPECT_EQ(app.depth, 0);
  expectInStep();
}

TEST_F(PageHistoryTest, APageStartedOnADeeperEntryGoesBackToItsOwnFirst) {
  // A reload on the soundboard's entry: the app starts again on its first screen.
  browser.states = {std::nullopt, 0, 1, 2};
  browser.current = 3;
  history.start(2);
  PageHistory::Step step = turn();
  EXPECT_EQ(step.go, -2);
  EXPECT_EQ(step.mark, -1);
  turns();
  EXPECT_EQ(app.keys, 0);
  expectInStep();
}

TEST_F(PageHistoryTest, AnEntryThatIsNotTheAppsStandsForTheOneThePageWasOn) {
  turn();
  app.depth = 1;
  turn();
  // An address typed with a #: an entry of the page's with no depth, landed on.
  browser.states.push_back(std::nullopt);
  browser.current = 3;
  browser.popped.push_back(std::nullopt);
  EXPECT_EQ(turn().mark, 1);
  EXPECT_EQ(app.keys, 0);
  EXPECT_EQ(history.at(), 1);
}

TEST_F(PageHistoryTest, ATraversalThatNeverLandsIsGivenUpAfterItsTurns) {
  turn();
  app.depth = 1;
  turn();
  app.depth = 0;
  history.follow(app.depth);  // asked for, and dropped by the browser
  for (int i = 1; i < PageHistory::kWaitTurns; ++i) {
    PageHistory::Step step = history.follow(app.depth);
    ASSERT_EQ(step.mark, -1) << "turn " << i;
    ASSERT_TRUE(history.waiting());
  }
  PageHistory::Step given = history.follow(app.depth);
  EXPECT_FALSE(history.waiting());
  EXPECT_EQ(given.mark, 0) << "the entry it stands on is the one of the app's depth now";
  EXPECT_EQ(given.go, 0);
}

// Any mix of the app going forward and back by itself and the person going back, forward and
// several at once settles in step, each back the person took given to the app as one key.
TEST_F(PageHistoryTest, AnyMixOfMovesSettlesInStep) {
  std::mt19937 random(7);
  turn();
  for (int move = 0; move < 2000 && !browser.left; ++move) {
    int keys = app.keys;
    int at = browser.current;
    switch (random() % 6) {
      case 0: app.depth = std::min(app.depth + 1 + static_cast<int>(random() % 2), 6); break;
      case 1: app.depth = std::max(app.depth - 1, 0); break;
      case 2: app.acts = static_cast<int>(random() % 3); break;
      case 3: browser.personGoes(app.depth > 0 ? -1 : +1); break;
      case 4: browser.personGoes(app.depth > 1 ? -2 : +1); break;
      case 5: browser.personGoes(+1); break;
    }
    int wentBack = std::max(0, at - browser.current);
    turns(6);
    ASSERT_EQ(app.keys - keys, wentBack) << "move " << move;
    expectInStep();
    if (HasFailure()) return;
    app.acts = 1000;
  }
}

TEST(PageHistoryLimits, DepthsPastTheMostAreNotTheAppsOrAreHeldToIt) {
  PageHistory history;
  history.start(PageHistory::kMaxDepth);
  EXPECT_EQ(history.at(), PageHistory::kMaxDepth) << "the most is the app's";
  history.start(PageHistory::kMaxDepth + 1);
  EXPECT_EQ(history.at(), 0);
  EXPECT_EQ(history.follow(0).mark, 0) << "past it, the entry is not the app's";
  history.start(-1);
  EXPECT_EQ(history.follow(0).mark, 0);

  EXPECT_EQ(history.follow(PageHistory::kMaxDepth + 5).push, PageHistory::kMaxDepth);
  EXPECT_EQ(history.landed(PageHistory::kMaxDepth + 1), 0);
  EXPECT_EQ(history.at(), PageHistory::kMaxDepth);
  EXPECT_EQ(history.landed(PageHistory::kMaxDepth - 3), 3);
}

}  // namespace
}  // namespace kiln
