// The browser's history of a page whose app goes forward into screens, kept in step with the
// app: above the page's own entry (depth 0), one entry for each back the app can take, each
// entry's state holding its depth (how many backs lead from it down to the page's own). The
// browser's back is then the app's back key, once for each entry it went back over, and a back
// on the page's own entry leaves the page, as a phone's back leaves an app from its first
// screen. Nothing here calls the browser, so that a desktop build tests it; page_host.cpp
// carries its steps to page.js and the page's landings (popstate) back to it.
//
// Entries are added only for a screen the app went forward into, in the turn it appears: that
// follows the person's tap, and a browser skips, on its back button, entries a page added
// without a gesture since the one before. The app's own way back (its BACK buttons, the end of
// an advert break) takes entries back with a traversal of the page's own, whose landing is not a
// back key. A forward is nobody's key and is undone; a back the app does not act on (nowhere to
// go from there, or a change already under way) is undone too, by going forward again to the
// entries still there rather than adding new ones without a gesture.
#pragma once

#include <optional>

namespace kiln {

class PageHistory {
 public:
  // More than any app's way back from its deepest screen: a depth past it is not the app's
  // (from the page's entries), or is held to it (from the app).
  static constexpr int kMaxDepth = 64;
  // A traversal of the page's own that has not landed after this many turns (about two seconds
  // of animation frames) is taken as one the browser dropped: the page is where it was.
  static constexpr int kWaitTurns = 120;

  // What the page's history does this turn, in this order.
  struct Step {
    int mark = -1;  // the current entry becomes the app's entry of this depth (-1: it is)
    int push = 0;   // entries to add above the current one (of depth pushFrom), each one deeper
    int pushFrom = 0;
    int go = 0;  // a traversal of the page's own by this many entries (history.go)
  };

  // The entry the page stands on as the app starts (a reload, or a return from another site,
  // stands on a deeper one): its depth, or nothing for an entry that is not the app's.
  void start(std::optional<int> entryDepth);

  // The page landed on an entry (popstate): its depth, or nothing for an entry that is not the
  // app's. Answers the back keys the app is due: the entries the person went back over, none
  // for the page's own traversal or a move forward.
  int landed(std::optional<int> depth);

  // Once a turn, after the app took its back keys: how many backs the app can take now, and
  // what the history must do to stand on the entry of that depth.
  Step follow(int appDepth);

  // The depth of the entry the page stands on, as far as it knows.
  int at() const { return at_; }
  // Whether a traversal of the page's own is under way.
  bool waiting() const { return target_.has_value(); }

 private:
  int at_ = 0;
  int top_ = 0;                // the deepest entry above the page's own known to be there
  std::optional<int> target_;  // where the page's own traversal lands
  int waited_ = 0;             // turns since it was asked for
  bool markDue_ = false;
  bool backTaken_ = false;  // the person went back this turn: a deeper app goes forward again
};

}  // namespace kiln
