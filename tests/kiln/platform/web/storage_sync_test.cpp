// When the browser build copies its kept files to IndexedDB, on a clock the test moves: a
// replaced file at once, appends at most once per interval (at the interval and one short of
// it), one copy at a time with what comes meanwhile queued and never dropped, and a failure
// reported once per reason and tried again.
#include "kiln/platform/web/storage_sync.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiln {
namespace {

class StorageSyncTest : public ::testing::Test {
 protected:
  // Moves the clock, running the wake when it comes.
  void advance(double ms) {
    now += ms;
    if (wakeAt >= 0 && now >= wakeAt) {
      wakeAt = -1;
      sync.due();
    }
  }

  double now = 10000;
  double wakeAt = -1;
  std::vector<double> starts;
  std::vector<std::string> reports;
  StorageSync sync{{.start = [this] { starts.push_back(now); },
                    .wakeAfter =
                        [this](double ms) {
                          EXPECT_LT(wakeAt, 0) << "a second wake while one is set";
                          wakeAt = now + ms;
                        },
                    .now = [this] { return now; },
                    .report = [this](const std::string& m) { reports.push_back(m); }},
                   2000};
};

TEST_F(StorageSyncTest, AReplacedFileIsCopiedAtOnceAndAChangeMeanwhileIsQueuedNotDropped) {
  sync.replaced();
  EXPECT_EQ(starts, (std::vector<double>{10000}));
  sync.replaced();  // while the first copy runs
  sync.replaced();
  EXPECT_EQ(starts.size(), 1u);
  EXPECT_TRUE(sync.waiting());
  advance(30);
  sync.ended("");
  EXPECT_EQ(starts, (std::vector<double>{10000, 10030}));  // one more, for both
  sync.ended("");
  EXPECT_FALSE(sync.waiting());
  EXPECT_TRUE(reports.empty());
}

TEST_F(StorageSyncTest, AppendsAreCopiedAtMostOncePerIntervalAtItsLimit) {
  sync.appended();  // none for long: at once
  sync.ended("");
  advance(1999);  // one short of the interval: waits the last millisecond
  sync.appended();
  sync.appended();
  EXPECT_EQ(starts.size(), 1u);
  EXPECT_EQ(wakeAt, 12000);
  advance(1);
  EXPECT_EQ(starts, (std::vector<double>{10000, 12000}));
  sync.ended("");
  advance(2000);  // at the interval: at once
  sync.appended();
  EXPECT_EQ(starts, (std::vector<double>{10000, 12000, 14000}));
}

TEST_F(StorageSyncTest, AReplacedFileOrLeavingThePageDoesNotWaitForTheAppendsPace) {
  sync.appended();
  sync.ended("");
  advance(100);
  sync.appended();
  sync.replaced();
  EXPECT_EQ(starts, (std::vector<double>{10000, 10100}));
  sync.ended("");
  advance(2000);  // the wake set for the appends finds nothing left to copy
  EXPECT_EQ(starts.size(), 2u);
  sync.appended();  // 2000 after the last start: at once
  sync.ended("");
  advance(10);
  sync.appended();
  sync.flush();
  EXPECT_EQ(starts, (std::vector<double>{10000, 10100, 12100, 12110}));
  sync.ended("");
  sync.flush();  // nothing waits: nothing to copy
  EXPECT_EQ(starts.size(), 4u);
}

TEST_F(StorageSyncTest, AFailureIsReportedOncePerReasonTriedAgainAndItsEndReported) {
  sync.replaced();
  sync.ended("QuotaExceededError");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("QuotaExceededError"), std::string::npos) << reports[0];
  advance(2000);  // tried again at the appends' pace, though nothing changed since
  ASSERT_EQ(starts.size(), 2u);
  sync.ended("QuotaExceededError");
  EXPECT_EQ(reports.size(), 1u);  // the same reason is not reported again
  advance(2000);
  sync.ended("the database was closed");
  advance(2000);
  sync.ended("");
  EXPECT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports.back(), "files: the browser's storage is updated again");
  EXPECT_FALSE(sync.waiting());
  advance(5000);
  EXPECT_EQ(starts.size(), 4u);  // no more tries once it worked
}

}  // namespace
}  // namespace kiln
