/*
 * Compares instances that keep reading a value from their class with instances that copy it when
 * they are made. Both kinds are tried twice, on C++ types with a static interval and on
 * kiln::Table records, and each test changes the class after making the instances to tell them
 * apart. The second test also covers inheritance through addParent() and the errors for a missing
 * or unusable class.
 */
#include "vexmap/lib/cClass.h"

#include <gtest/gtest.h>

#include "app_fixture.h"

namespace vexmap {
namespace {

using testing::AppTest;

// A plain class and a display class that share a class value.
struct cBlinker {
  static constexpr const char* className = "cBlinker";
  static inline int interval = 200;
  cShared<int> myInterval{interval};
};

struct cLamp : kiln::Group {
  static constexpr const char* className = "cLamp";
  static inline int interval = 500;
  int myInterval = interval;  // copied when made
};

class ClassTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    startLog(DEBUG__EXTRA_DEBUG);
  }
};

TEST_F(ClassTest, PlainObjectsReadTheClassValueGroupObjectsKeepTheirCopy) {
  auto blinker = cClass::createInstance<cBlinker>();
  auto lamp = cClass::createGroupInstance<cLamp>();
  cBlinker::interval = 250;
  cLamp::interval = 600;
  EXPECT_EQ(blinker->myInterval.get(), 250);
  EXPECT_EQ(lamp->myInterval, 500);
  // An assignment gives the object a value of its own, which cuts it off from later changes to the
  // class: 300 is not seen.
  blinker->myInterval = 100;
  cBlinker::interval = 300;
  EXPECT_EQ(blinker->myInterval.get(), 100);
  EXPECT_EQ(messages("EXTDEBUG"),
            (std::vector<std::string>{"cClass.CI create: cBlinker", "cClass.CGI create: cLamp"}));
  // The intervals are static and outlast the test, so they go back to their first values.
  cBlinker::interval = 200;
  cLamp::interval = 500;
}

TEST_F(ClassTest, RecordClasses) {
  kiln::Table toggle{{"className", "cToggle"}, {"delay", 300}, {"state", false}};
  cInstance plain = cClass::createInstance(toggle);
  toggle.set("delay", 100);
  EXPECT_EQ(plain.get("delay"), kiln::Value(100));  // read from the class when read
  kiln::Table copy = cClass::createGroupInstance(toggle);
  toggle.set("delay", 50);
  EXPECT_EQ(copy.get("delay"), kiln::Value(100));  // copied when made

  kiln::Table button{{"className", "cButton"}, {"delay", 1}};
  // Takes over what button lacks: state arrives, while the delay of 1 stands against the parent's
  // 50.
  cClass::addParent(button, toggle);
  EXPECT_EQ(button.get("delay"), kiln::Value(1));
  EXPECT_EQ(button.get("state"), kiln::Value(false));
  auto debug = messages("DEBUG");
  EXPECT_NE(std::find(debug.begin(), debug.end(), "addParent: cButton.delay exists - skipping"),
            debug.end());

  struct Case {
    // No table and a table without className fail with different messages.
    std::optional<kiln::Table> cls;
    bool group;
    const char* message;
  } cases[] = {{std::nullopt, false, "cClass.CI no arguments"},
               {kiln::Table{}, false, "cClass.CI: exemplar must have property className"},
               {std::nullopt, true, "cClass.CGI no arguments"},
               {kiln::Table{}, true, "cClass.CGI :exemplar must have property className"}};
  for (const auto& c : cases) {
    try {
      if (c.group) {
        cClass::createGroupInstance(c.cls);
      } else {
        cClass::createInstance(c.cls);
      }
      ADD_FAILURE() << c.message;
    } catch (const cError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace vexmap
