/*
 * Moves a scene manager between registered scenes and checks which hooks run, in what order, and
 * what each of them sees. The scenes built by fixtureScene() write a journal line from each hook
 * with the current scene name and the visibility of their view. A test registers scenes with
 * add(), clears the journal, calls gotoScene(), goBack() or purgeScene(), and compares the lines
 * and history() with what it expects. A move runs the old scene's exit hook first, then builds the
 * new view if there is none, then enters.
 */
#include "vexmap/lib/cCards.h"

#include <gtest/gtest.h>

#include "app_fixture.h"
#include "vexmap/lib/cAnalytics.h"

namespace vexmap {
namespace {

using testing::AppTest;
using testing::thrown;

// What each hook saw: the current scene and which views were visible.
using Journal = std::vector<std::string>;

cSceneRef fixtureScene(const std::string& name, Journal& journal,
                       std::vector<std::string> hooks = {"createScene", "createView", "enterScene",
                                                         "exitScene", "destroyScene"}) {
  auto scene = std::make_shared<cScene>();
  scene->sceneName = name;
  for (const auto& hook : hooks) {
    // The hook holds the scene weakly because the scene owns its hooks: a shared pointer here
    // would be a cycle that keeps the scene alive for good. The journal is held by reference and
    // has to outlive the scene.
    scene->defineMethod(
        hook, [&journal, name, hook, weak = std::weak_ptr<cScene>(scene)](const kiln::Value&) {
          std::string line =
              name + "." + hook + " current=" + cCards::getCurrentSceneName().value_or("-");
          auto self = weak.lock();
          // A scene without a view gets neither word, as in `about.destroyScene current=-`.
          if (self && self->view) line += self->view->isVisible() ? " shown" : " hidden";
          journal.push_back(line);
          return kiln::Value();
        });
  }
  return scene;
}

class CardsTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    makeEngine();
    cCards::load();
    cDebug::setLevel(DEBUG__DEBUG);
  }
  cSceneRef add(const std::string& name, bool purgeOnExit = false) {
    auto scene = fixtureScene(name, journal);
    scene->purgeOnExit = purgeOnExit;
    cCards::createScene(scene);
    return scene;
  }
  Journal journal;
};

TEST_F(CardsTest, RegistrationFailures) {
  Journal unused;
  auto first = add("main");
  struct Case {
    cSceneRef scene;
    std::string message;
  } cases[] = {
      {nullptr, "no scene provided for "},
      {fixtureScene("", unused), "cCards:no sceneName property for scene: {object}scene "},
      {fixtureScene("main", unused), "Scene with name : main  allready exists"},
      {fixtureScene("a", unused, {"createView"}), "Scene  a doesnt define createScene"},
      {fixtureScene("b", unused, {"createScene"}), "Scene  b doesnt define createView"},
  };
  for (const auto& c : cases) EXPECT_EQ(thrown([&] { cCards::createScene(c.scene); }), c.message);
  EXPECT_EQ(cCards::getScene("main"), first);
  EXPECT_EQ(cCards::getScene("a"), nullptr);
  // Scene b does have a createScene hook that would write here, so an empty journal shows that the
  // hooks are checked before one is run.
  EXPECT_TRUE(unused.empty());
}

TEST_F(CardsTest, RegistrationRunsCreateSceneBeforeTheSceneIsInTheRegistry) {
  auto scene = std::make_shared<cScene>();
  scene->sceneName = "splash";
  // Starts as true so that a hook that is not called fails the test as well.
  bool registeredDuringCreate = true;
  scene->defineMethod("createScene", [&](const kiln::Value&) {
    registeredDuringCreate = cCards::getScene("splash") != nullptr;
    return kiln::Value();
  });
  scene->defineMethod("createView", [](const kiln::Value&) { return kiln::Value(); });
  cCards::createScene(scene);
  EXPECT_FALSE(registeredDuringCreate);
  EXPECT_EQ(cCards::getScene("splash"), scene);
  EXPECT_EQ(messages("DEBUG").front(), "creating scene:splash");
}

TEST_F(CardsTest, GotoHidesTheOldSceneBeforeTheNewOneIsBuiltAndShowsItLast) {
  auto a = add("a");
  auto b = add("b");
  journal.clear();
  cCards::gotoScene("a");
  cCards::gotoScene("b", "crossFade", 300);
  // While b is built and entered, a is still the current scene: the name changes after enterScene,
  // and the view is shown after that hook too.
  EXPECT_EQ(journal, (Journal{
                         "a.createView current=- hidden",
                         "a.enterScene current=- hidden",
                         "a.exitScene current=a shown",
                         "b.createView current=a hidden",
                         "b.enterScene current=a hidden",
                     }));
  EXPECT_EQ(cCards::history(), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(a->view->isVisible());
  EXPECT_TRUE(b->view->isVisible());
  // The newer view is above the older one on the display.
  auto& root = engine->stage().root();
  EXPECT_LT(root->indexOf(a->view.get()), root->indexOf(b->view.get()));
}

TEST_F(CardsTest, GoBackRemovesTheNameBeforeHidingAndReentersWithoutRebuilding) {
  add("a");
  add("b");
  cCards::gotoScene("a");
  cCards::gotoScene("b");
  journal.clear();
  EXPECT_TRUE(cCards::goBack());
  // b is taken off the history first, so its own exit hook already sees a as current. The view of
  // a was kept, hence no createView line.
  EXPECT_EQ(journal, (Journal{"b.exitScene current=a shown", "a.enterScene current=a hidden"}));
  EXPECT_EQ(cCards::history(), std::vector<std::string>{"a"});
}

TEST_F(CardsTest, GoBackWithoutHistoryWarnsAndChangesNothing) {
  add("a");
  EXPECT_FALSE(cCards::goBack());
  cCards::gotoScene("a");
  journal.clear();
  // With one entry there is no scene beneath to return to, so the entry stays and the warning
  // comes a second time.
  EXPECT_FALSE(cCards::goBack());
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(cCards::history(), std::vector<std::string>{"a"});
  EXPECT_EQ(messages("WARN"), (std::vector<std::string>{"Can't go back in scene history",
                                                        "Can't go back in scene history"}));
}

TEST_F(CardsTest, GoingToTheCurrentSceneLeavesAndEntersItAgain) {
  add("a");
  cCards::gotoScene("a");
  journal.clear();
  cCards::gotoScene("a");
  EXPECT_EQ(journal, (Journal{"a.exitScene current=a shown", "a.enterScene current=a hidden"}));
  EXPECT_EQ(cCards::history(), (std::vector<std::string>{"a", "a"}));
}

TEST_F(CardsTest, GoingBackToAPurgedSceneBuildsItsViewAgain) {
  auto board = add("soundboard", /*purgeOnExit=*/true);
  add("ad");
  cCards::gotoScene("soundboard");
  // Held so that the old view outlives the scene's own pointer: isRemoved() can still be asked,
  // and a new view cannot reuse its address and compare equal.
  auto firstView = board->view;
  cCards::gotoScene("ad");
  EXPECT_EQ(board->view, nullptr);
  EXPECT_TRUE(firstView->isRemoved());
  journal.clear();
  cCards::goBack();
  // No createScene line: purging drops the view but keeps the registration.
  EXPECT_EQ(journal, (Journal{"ad.exitScene current=soundboard shown",
                              "soundboard.createView current=soundboard hidden",
                              "soundboard.enterScene current=soundboard hidden"}));
  ASSERT_NE(board->view, nullptr);
  EXPECT_NE(board->view, firstView);
}

TEST_F(CardsTest, PurgingASceneNeverEnteredOnlyCallsItsDestroyHook) {
  add("about");
  journal.clear();
  cCards::purgeScene("about");
  EXPECT_EQ(journal, Journal{"about.destroyScene current=-"});
  EXPECT_EQ(engine->stage().root()->numChildren(), 0u);
}

TEST_F(CardsTest, MissingScenesAreProgrammingErrors) {
  EXPECT_EQ(thrown([] { cCards::gotoScene("nowhere"); }), "no scene exists with name:  nowhere");
  EXPECT_EQ(thrown([] { cCards::purgeScene("nowhere"); }), "no scene exists with name:  nowhere");
  EXPECT_EQ(thrown([] { cCards::purgeScene(""); }),
            "no scene name - perhaps you did a . instead of :");
  EXPECT_EQ(cCards::getScene("nowhere"), nullptr);
  EXPECT_FALSE(cCards::getCurrentSceneName().has_value());
}

TEST_F(CardsTest, EveryEntryIsReportedAndTraced) {
  cAnalytics::init("KEY");
  add("main");
  add("soundboard");
  cCards::gotoScene("main");
  cCards::gotoScene("soundboard");
  cCards::goBack();
  std::vector<std::string> reported, scenes;
  for (const auto& l : trace.of("analytics")) reported.push_back(l.get("text").asText());
  for (const auto& l : trace.of("scene")) scenes.push_back(l.get("name").asText());
  // Three entries give three reports: the return by goBack() counts like a gotoScene().
  EXPECT_EQ(reported,
            (std::vector<std::string>{"Scene: main", "Scene: soundboard", "Scene: main"}));
  EXPECT_EQ(scenes, (std::vector<std::string>{"main", "soundboard", "main"}));
}

TEST_F(CardsTest, ABackWhileTheLastBackIsUnderWayIsTheSameBackAndPopsNothing) {
  for (const char* name : {"a", "b", "c"}) {
    add(name);
    cCards::gotoScene(name);
  }
  ASSERT_TRUE(cCards::goBack("slideDown", 300));
  journal.clear();
  engine->loop().runFor(300);  // the limit: still under way
  // A repeat within the 300 returns true but runs no hook and leaves a and b on the history.
  EXPECT_TRUE(cCards::goBack("slideDown", 300));
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(cCards::history(), (std::vector<std::string>{"a", "b"}));
  engine->loop().runFor(1);  // one past it: a back is a back again
  EXPECT_TRUE(cCards::goBack());
  EXPECT_EQ(cCards::history(), std::vector<std::string>{"a"});
  // A move to a scene ends the back before it: the next back is a back of its own.
  add("d");
  cCards::gotoScene("d");
  EXPECT_TRUE(cCards::goBack("slideDown", 300));
  cCards::gotoScene("d");
  // No time has passed since the last goBack(). Had the move to d not ended it, this call would
  // pop nothing and leave a and d.
  EXPECT_TRUE(cCards::goBack("slideDown", 300));
  EXPECT_EQ(cCards::history(), std::vector<std::string>{"a"});
}

TEST_F(CardsTest, GoingBackNeverReturnsToASceneShownOnce) {
  auto splash = add("splash");
  splash->showOnce = true;
  add("main");
  add("about");
  cCards::gotoScene("splash");
  cCards::gotoScene("main");
  cCards::gotoScene("about");
  EXPECT_TRUE(cCards::goBack());
  // Steps past the end of the first back; without it the next goBack() would count as the same one
  // and return true.
  engine->loop().runFor(1);
  journal.clear();
  EXPECT_FALSE(cCards::goBack());
  EXPECT_TRUE(journal.empty());
  // The name of the splash scene stays on the history; goBack() refuses at main because what lies
  // beneath is marked showOnce.
  EXPECT_EQ(cCards::history(), (std::vector<std::string>{"splash", "main"}));
  EXPECT_EQ(messages("WARN"), std::vector<std::string>{"Can't go back in scene history"});
}

}  // namespace
}  // namespace vexmap
