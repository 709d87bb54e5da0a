#include "download/range_downloader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "support/downloader_fixture.h"

namespace quorvane::test {
namespace {

constexpr std::int64_t kGraceMs = 5000;
constexpr std::int64_t kChunk = 20480;

// A transfer of four ranges of 20 KB that the user may stop: `stopDuring` is the request
// (counted from 1) during whose wait the stop is asked.
class UserStopTest : public DownloaderFixture {
 protected:
  void Run(std::size_t stopDuring, std::int64_t graceMs = kGraceMs) {
    request->duringWait = [this, stopDuring] {
      if (request->sent.size() == stopDuring && !stop) {
        stop = true;
        stopAskedAt = clock->now;
      }
    };
    downloader.Uninitialise();
    ASSERT_TRUE(downloader.Initialise({}, [this](const Text&, std::int32_t, const Text& message,
                                                 std::int32_t) { outcome = message; }));
    ASSERT_TRUE(downloader.SetTargetFile(LocalPath{target}));
    downloader.SetSource(kUrl, Text());
    downloader.SetChunkSize(20);
    downloader.SetStopRequest([this] { return stop; }, graceMs);
    complete = downloader.Start();
  }

  void ScriptRanges(std::int64_t arrivesAfterMs) {
    for (std::int64_t first = 0; first < 4 * kChunk; first += kChunk) {
      request->replies.push_back(RangeReply(first, first + kChunk - 1, 4 * kChunk, arrivesAfterMs));
    }
  }

  bool stop = false;
  Text outcome;
  bool complete = false;
  std::int64_t stopAskedAt = 0;
};

// The range on its way when the stop comes is still appended; no further range is asked for.
TEST_F(UserStopTest, StopKeepsTheRangeOnItsWayAndAsksForNoMore) {
  ScriptRanges(2000);
  Run(2);
  EXPECT_FALSE(complete);
  EXPECT_EQ(outcome, Cp936("用户中止了下载"));
  EXPECT_EQ(request->replies.size(), 2u);
  EXPECT_EQ(ReadWholeFileBytes(target), RemoteBytes(0, 2 * kChunk));
}

// A range that does not come within the grace is given up: the transfer ends long before the
// request's own time-out, with every byte appended before.
TEST_F(UserStopTest, StalledRangeIsGivenUpAfterTheGrace) {
  request->replies.push_back(RangeReply(0, kChunk - 1, 4 * kChunk));
  FakeReply stalled = RangeReply(kChunk, 2 * kChunk - 1, 4 * kChunk);
  stalled.arrives = false;
  request->replies.push_back(stalled);
  Run(2);
  EXPECT_EQ(outcome, Cp936("用户中止了下载"));
  EXPECT_EQ(ReadWholeFileBytes(target), RemoteBytes(0, kChunk));
  // The stop is noticed at the next of the downloader's waits, of a second at most.
  EXPECT_GE(clock->now - stopAskedAt, kGraceMs);
  EXPECT_LE(clock->now - stopAskedAt, kGraceMs + 1000);
  EXPECT_GE(request->abortCount, 1);
}

// Without a stop every call passes through; a stop during the last range lets it finish.
TEST_F(UserStopTest, TransferWithoutStopOrStoppedOnItsLastRangeIsComplete) {
  for (const std::size_t stopDuring : {std::size_t{0}, std::size_t{4}}) {
    SCOPED_TRACE(stopDuring);
    request->sent.clear();
    request->replies.clear();
    std::filesystem::remove(target);
    ScriptRanges(300);
    stop = false;
    Run(stopDuring);
    EXPECT_TRUE(complete);
    EXPECT_EQ(outcome, Cp936("下载完毕"));
    EXPECT_EQ(ReadWholeFileBytes(target), RemoteBytes(0, 4 * kChunk));
  }
}

// Over a reply that never comes, the waits after the stop add up to the grace, counted from the
// first wait that saw the stop, and then the request is given up.
TEST_F(UserStopTest, WaitsOnlyWithinTheGraceOverAReplyThatNeverComes) {
  for (const std::int64_t graceMs : {std::int64_t{2500}, std::int64_t{50}, std::int64_t{0}}) {
    SCOPED_TRACE(graceMs);
    request->sent.clear();
    request->replies.clear();
    request->abortCount = 0;
    std::filesystem::remove(target);
    FakeReply stalled = RangeReply(0, kChunk - 1, 4 * kChunk);
    stalled.arrives = false;
    request->replies.push_back(stalled);
    stop = false;
    Run(1, graceMs);
    EXPECT_FALSE(complete);
    EXPECT_EQ(outcome, Cp936("用户中止了下载"));
    EXPECT_EQ(request->sent.size(), 1u);
    // The stop is seen after the wait it came in, of a second at most.
    EXPECT_GE(clock->now - stopAskedAt, graceMs);
    EXPECT_LE(clock->now - stopAskedAt, graceMs + 1000);
    EXPECT_GE(request->abortCount, 1);
  }
}

}  // namespace
}  // namespace quorvane::test
