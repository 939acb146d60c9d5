#include "kiln/core/listener_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kiln {
namespace {

// Listeners that record their name and may act on the list while they are called.
struct Recorder {
  using Fn = std::function<bool()>;
  ListenerList<Fn> list;
  std::vector<std::string> calls;
  std::vector<ListenerId> ids;

  ListenerId add(const std::string& name, std::function<void()> act = {}, bool handled = false) {
    ListenerId id = list.add([this, name, act, handled] {
      calls.push_back(name);
      if (act) act();
      return handled;
    });
    ids.push_back(id);
    return id;
  }
  bool call() {
    calls.clear();
    return list.callEach([](const Fn& fn) { return fn(); });
  }
};

TEST(ListenerList, ChangesDuringACallTakeEffectAsTheListIsWalked) {
  struct Case {
    const char* what;
    // Sets up listeners a, b, c; the change is made when b is called.
    std::function<void(Recorder&)> change;
    std::vector<std::string> first;   // the calls of the call in which b acts
    std::vector<std::string> second;  // the calls of the next call
  } cases[] = {
      {"b removes itself",
       [](Recorder& t) { t.list.remove(t.ids[1]); },
       {"a", "b", "c"},
       {"a", "c"}},
      {"b removes a later one",
       [](Recorder& t) { t.list.remove(t.ids[2]); },
       {"a", "b"},
       {"a", "b"}},
      {"b removes an earlier one",
       [](Recorder& t) { t.list.remove(t.ids[0]); },
       {"a", "b", "c"},
       {"b", "c"}},
      {"b adds one", [](Recorder& t) { t.add("d"); }, {"a", "b", "c"}, {"a", "b", "c", "d"}},
      {"b removes every other",
       [](Recorder& t) { t.list.removeIf([](const Recorder::Fn&) { return true; }); },
       {"a", "b"},
       {}},
  };
  for (const auto& c : cases) {
    Recorder t;
    t.add("a");
    bool acted = false;
    t.add("b", [&] {
      if (!acted) c.change(t);
      acted = true;
    });
    t.add("c");
    EXPECT_FALSE(t.call()) << c.what;
    EXPECT_EQ(t.calls, c.first) << c.what;
    t.call();
    EXPECT_EQ(t.calls, c.second) << c.what;
  }
}

TEST(ListenerList, AHandledCallStopsThereAndAnswersTrue) {
  Recorder r;
  r.add("a");
  r.add("b", {}, /*handled=*/true);
  r.add("c");
  EXPECT_TRUE(r.call());
  EXPECT_EQ(r.calls, (std::vector<std::string>{"a", "b"}));
  r.list.remove(r.ids[1]);
  EXPECT_FALSE(r.call());
  EXPECT_EQ(r.calls, (std::vector<std::string>{"a", "c"}));
}

TEST(ListenerList, AListenerThatAddsManyAndRemovesItselfStaysWholeAndNestedCallsWork) {
  Recorder r;
  std::vector<std::string> seen;
  // Adding moves the entries and removing drops this one's entry: what it holds itself must
  // still be there when it reads it afterwards.
  ListenerId grower = r.list.add([&r, &seen, &grower, own = std::string(64, 'x')] {
    for (int i = 0; i < 100; ++i) r.add("late" + std::to_string(i));
    r.list.remove(grower);
    seen.push_back(own);
    return false;
  });
  r.add("nester", [&] {
    // A call from inside a call sees the list as it is now, additions included.
    r.list.callEach([&](const Recorder::Fn&) { seen.push_back("inner"); });
  });
  r.call();
  EXPECT_EQ(r.calls, std::vector<std::string>{"nester"});  // the late ones wait
  ASSERT_EQ(seen.size(), 1u + 101u);                       // the nester and the 100 late ones
  EXPECT_EQ(seen.front(), std::string(64, 'x'));
  EXPECT_EQ(r.list.size(), 101u);
  r.call();
  EXPECT_EQ(r.calls.size(), 101u);
}

TEST(ListenerList, IdsAreUniqueAcrossListsAndAForeignIdRemovesNothing) {
  Recorder r;
  ListenerList<Recorder::Fn> other;
  ListenerId here = r.add("a");
  ListenerId there = other.add([] { return false; });
  EXPECT_NE(here, there);
  EXPECT_NE(here, 0u);
  EXPECT_FALSE(r.list.remove(there));
  EXPECT_FALSE(r.list.remove(0));
  EXPECT_TRUE(r.list.remove(here));
  EXPECT_FALSE(r.list.remove(here));
  EXPECT_TRUE(r.list.empty());
  EXPECT_EQ(other.size(), 1u);
}

}  // namespace
}  // namespace kiln
