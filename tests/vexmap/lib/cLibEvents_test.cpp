/*
 * Checks how events travel from a source to its listeners and how closures find the operation they
 * call. notify() queues a record, and the run loop, turned by settle(), later looks up the
 * listener by the record's name and calls it, so tests turn the loop before they look at what was
 * heard. A listener is a plain function or a receiver object that finds the operation by name.
 * Mistakes in registering throw at once, while failures in a delivery go to the log and leave
 * later deliveries working.
 */
#include "vexmap/lib/cLibEvents.h"

#include <gtest/gtest.h>

#include "app_fixture.h"

namespace vexmap {
namespace {

using testing::AppTest;
using testing::thrown;

// A listener object with one operation in its class table.
class Dashboard : public cReceiver {
 public:
  std::vector<std::string> heard;
  std::string className() const override { return "Dashboard"; }

 protected:
  cMethod classMethod(std::string_view name) override {
    // The table is static, so all dashboards share one, and bind() ties the entry found to this
    // object. A name that is not in it, such as onLacking below, ends as a method-not-found error
    // at delivery.
    static const cMethodTable<Dashboard> table{{"onPress", &Dashboard::onPress}};
    return table.bind(*this, name);
  }

 private:
  void onPress(const kiln::Table& event) { heard.push_back(event.get("name").asText()); }
};

class EventsTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // The most detailed level is needed because one test reads the EXTDEBUG lines.
    startLog(DEBUG__EXTRA_DEBUG);
  }
  // Runs the deliveries that are already due without waiting for later timers.
  void settle() { engine->loop().runFor(0); }
  static kiln::Table event(const char* name) { return kiln::Table{{"name", name}}; }
};

TEST_F(EventsTest, DeliveryIsDeferredAndInOrder) {
  cEventSource source;
  std::vector<std::string> got;
  source.addListener("onA", [&](const kiln::Table& e) { got.push_back(e.get("name").asText()); });
  source.addListener("onB", [&](const kiln::Table& e) { got.push_back(e.get("name").asText()); });
  // The events are sent in the reverse of the order in which the listeners were added, so the
  // result shows that sending order decides.
  source.notify(event("onB"));
  source.notify(event("onA"));
  EXPECT_TRUE(got.empty());
  settle();
  EXPECT_EQ(got, (std::vector<std::string>{"onB", "onA"}));
}

TEST_F(EventsTest, AListenerAddedAfterNotifySeesTheSendersRecordAtDelivery) {
  cEventSource source;
  kiln::Table record = event("onStep");
  // No listener exists yet. The event is not lost, because the lookup happens at delivery and not
  // here.
  source.notify(record);
  record.set("step", 2);  // the sender finishes its change before any listener runs
  kiln::Value seen;
  source.addListener("onStep", [&](const kiln::Table& e) { seen = e.get("step"); });
  settle();
  EXPECT_EQ(seen, kiln::Value(2));
}

TEST_F(EventsTest, ADeliveryOutlivesItsSource) {
  int calls = 0;
  {
    auto source = std::make_shared<cEventSource>();
    source->addListener("onGone", [&](const kiln::Table&) { ++calls; });
    // The source is destroyed at the end of this block, before the loop turns, so the queued
    // delivery has to keep what it needs alive.
    source->notify(event("onGone"));
  }
  settle();
  EXPECT_EQ(calls, 1);
}

TEST_F(EventsTest, RegistrationFailures) {
  cEventSource source;
  auto dash = std::make_shared<Dashboard>();
  EXPECT_EQ(thrown([&] { source.addListener(5, dash); }), "addListener: event not a string\n 5");
  source.addListener("onPress", dash);
  // The same object may not be added twice for one name on one source. The refused call leaves the
  // first registration in force, so each source delivers its press once and two are heard in all;
  // a doubled registration would give three.
  EXPECT_EQ(thrown([&] { source.addListener("onPress", dash); }), "listener exists for : onPress");
  EXPECT_EQ(thrown([&] { source.notify(kiln::Value()); }),
            ".notify event called? - you meant :notify");
  // One listener for two names and on two objects is fine; the first registration stays.
  source.addListener("onPressAgain", dash);
  cEventSource other;
  other.addListener("onPress", dash);
  source.notify(event("onPress"));
  other.notify(event("onPress"));
  settle();
  EXPECT_EQ(dash->heard, (std::vector<std::string>{"onPress", "onPress"}));
}

TEST_F(EventsTest, InstrumentingTwiceIsRefused) {
  cEventSource plain(false);
  EXPECT_FALSE(plain.isInstrumented());
  cLibEvents::instrument(plain);
  EXPECT_TRUE(plain.isInstrumented());
  EXPECT_EQ(thrown([&] { cLibEvents::instrument(plain); }), "table allready instrumented");
  // A source made without the argument is instrumented from the start, so even the first explicit
  // call is refused.
  cEventSource born;
  EXPECT_EQ(thrown([&] { cLibEvents::instrument(born); }), "table allready instrumented");
}

TEST_F(EventsTest, DeliveryFailuresAreLoggedAndLaterDeliveriesStillWork) {
  // Each row lists the exact warnings and errors expected and the number of tracebacks. A missing
  // listener is a mere warning with no traceback; the other failures log two errors and two
  // tracebacks each.
  struct Case {
    const char* what;
    kiln::Table record;
    std::vector<std::string> warn, error;
    std::size_t traces;
  } cases[] = {
      {"no name",
       kiln::Table{{"step", 1}},
       {},
       {"no event name", "notify failed:nil:no event name"},
       2},
      {"no listener for the name", event("onMissing"), {"no Listener for event:onMissing"}, {}, 0},
      {"listener lacks the operation",
       event("onLacking"),
       {},
       {"CLibEvents: method not found on listener -onLacking",
        "notify failed:onLacking:CLibEvents: method not found on listener - onLacking"},
       2},
      {"listener throws",
       event("onThrow"),
       {},
       {"callback: onThrowfailed with statusboom",
        "notify failed:onThrow:callback:  onThrow failed with status boom"},
       2},
  };
  cEventSource source;
  // Held here for the whole test, since a source does not keep its object listeners alive.
  auto dash = std::make_shared<Dashboard>();
  source.addListener("onPress", dash);
  source.addListener("onLacking", dash);
  source.addListener("onThrow", [](const kiln::Table&) { throw std::runtime_error("boom"); });
  for (const auto& c : cases) {
    trace.lines.clear();
    source.notify(c.record);
    // A good event follows the failing one in the same turn of the loop. Each pass must add one
    // press, which the count after the loop confirms.
    source.notify(event("onPress"));
    settle();
    EXPECT_EQ(messages("WARN"), c.warn) << c.what;
    EXPECT_EQ(messages("ERROR"), c.error) << c.what;
    EXPECT_EQ(tracebacks(), c.traces) << c.what;
  }
  EXPECT_EQ(dash->heard.size(), std::size(cases));
}

TEST_F(EventsTest, AnEventNobodyListensToWarnsOnce) {
  cEventSource lonely;
  lonely.notify(event("onNag"));
  settle();
  EXPECT_EQ(messages("WARN"),
            std::vector<std::string>{"no event listeners at all! event wasonNag"});
  // With no listeners at all the warning stands alone. Once a source has some, an unknown name
  // also logs the event and the table of listeners, as the second half shows.
  EXPECT_TRUE(messages("EXTDEBUG").empty());

  cEventSource source;
  source.addListener("onPress", [](const kiln::Table&) {});
  trace.lines.clear();
  source.notify(event("onOther"));
  settle();
  EXPECT_EQ(messages("WARN"), std::vector<std::string>{"no Listener for event:onOther"});
  EXPECT_EQ(messages("EXTDEBUG"),
            (std::vector<std::string>{"cLibEvents dispatching event: onOther",
                                      "Listeners were: table[{onPress:<function>}]"}));
}

TEST_F(EventsTest, AnObjectListenerThatHasGoneIsWarnedAbout) {
  cEventSource source;
  source.addListener("onPress", std::make_shared<Dashboard>());  // nobody else holds it
  source.notify(event("onPress"));
  settle();
  EXPECT_EQ(messages("WARN"), std::vector<std::string>{"listener gone for event:onPress"});
}

TEST_F(EventsTest, ClosuresFindTheirOperationWhenCalled) {
  // A null listener is refused when the closure is made, but a missing operation shows up just
  // when the closure is called.
  EXPECT_EQ(thrown([] { cLibEvents::makeEventClosure(nullptr, "onTick"); }),
            "makeEventClosure no listener specified");
  auto target = std::make_shared<cReceiver>();
  cClosure tick = cLibEvents::makeEventClosure(target, "onTick");
  EXPECT_EQ(thrown([&] { tick(); }),
            "makeEventClosure no method found that corresponds to  onTick");

  // The operation is defined after the closure was made, and the same closure now finds it: 1 goes
  // in and 2 comes out.
  target->defineMethod("onTick",
                       [](const kiln::Value& v) { return kiln::Value(v.asNumber() + 1); });
  EXPECT_EQ(tick(kiln::Value(1)), kiln::Value(2));

  int fired = 0;
  target->defineMethod("onTimer", [&](const kiln::Value&) {
    ++fired;
    return kiln::Value();
  });
  // timer() gives the closure the form that the timers take, and running the loop for the same 10
  // brings it due once.
  engine->timers().after(10, cLibEvents::makeEventClosure(target, "onTimer").timer());
  engine->loop().runFor(10);
  EXPECT_EQ(fired, 1);
}

TEST_F(EventsTest, WeakClosuresDoNothingOnceTheirListenerHasGone) {
  auto target = std::make_shared<cReceiver>();
  int calls = 0;
  target->defineMethod("onTouch", [&](const kiln::Value&) {
    ++calls;
    return kiln::Value(true);
  });
  cClosure touch = cLibEvents::makeWeakEventClosure(target, "onTouch");
  kiln::TouchEvent e;
  e.name = "touch";
  // While the target lives, the touch handler returns what the operation returned, here true.
  // After the reset it returns false without calling anything, so the count stays at 1.
  EXPECT_TRUE(touch.touch()(e));
  target.reset();
  EXPECT_FALSE(touch.touch()(e));
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace vexmap
