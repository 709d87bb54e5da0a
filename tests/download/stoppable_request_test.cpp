#include "download/stoppable_request.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "downloader_fixture.h"

namespace quorvane::test {
namespace {

constexpr std::int64_t kGraceMs = 5000;
constexpr std::int64_t kChunk = 20480;

// A transfer of four ranges of 20 KB through a request that the user may stop: `stopDuring`
// is the request (counted from 1) during whose wait the stop is asked.
class StoppableRequestTest : public DownloaderFixture {
 protected:
  void Run(std::size_t stopDuring) {
    RangeDownloader stoppable(
        [this, &stoppable] {
          return std::make_shared<StoppableRequest>(
              request, [this] { return stop; }, [&stoppable] { stoppable.Abort(); }, kGraceMs,
              clock);
        },
        clock);
    request->duringWait = [this, stopDuring] {
      if (request->sent.size() == stopDuring && !stop) {
        stop = true;
        stopAskedAt = clock->now;
      }
    };
    ASSERT_TRUE(stoppable.Initialise({}, [this](const Text&, std::int32_t, const Text& message,
                                                std::int32_t) { outcome = message; }));
    ASSERT_TRUE(stoppable.SetTargetFile(LocalPath{target}));
    stoppable.SetSource(kUrl, Text());
    stoppable.SetChunkSize(20);
    complete = stoppable.Start();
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
TEST_F(StoppableRequestTest, StopKeepsTheRangeOnItsWayAndAsksForNoMore) {
  ScriptRanges(2000);
  Run(2);
  EXPECT_FALSE(complete);
  EXPECT_EQ(outcome, Cp936("用户中止了下载"));
  EXPECT_EQ(request->replies.size(), 2u);
  EXPECT_EQ(ReadWholeFileBytes(target), RemoteBytes(0, 2 * kChunk));
}

// A range that does not come within the grace is given up: the transfer ends long before the
// request's own time-out, with every byte appended before.
TEST_F(StoppableRequestTest, StalledRangeIsGivenUpAfterTheGrace) {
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
TEST_F(StoppableRequestTest, TransferWithoutStopOrStoppedOnItsLastRangeIsComplete) {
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

// The request object alone, over a reply that never comes: until the stop each wait passes
// through whole; after it the waits add up to the grace, counted from the first wait that saw
// the stop, and then the transfer is given up without another wait.
TEST(StoppableRequestWaits, PassWholeUntilTheStopThenOnlyWithinTheGrace) {
  struct Case {
    std::int64_t graceMs;
    std::vector<int> waitsAfterStop;
  };
  for (const Case& c : {Case{2500, {1000, 1000, 500}}, Case{50, {50}}, Case{0, {}}}) {
    SCOPED_TRACE(c.graceMs);
    const auto clock = std::make_shared<FakeClock>();
    const auto inner = std::make_shared<FakeRequest>(*clock);
    bool stop = false;
    int givenUp = 0;
    StoppableRequest request(
        inner, [&stop] { return stop; }, [&givenUp] { ++givenUp; }, c.graceMs, clock);
    request.Open("GET", "http://h/f", true);
    request.Send();
    ASSERT_EQ(inner->sent.size(), 1u);

    std::int64_t before = clock->now;
    request.WaitForResponse(1000);
    EXPECT_EQ(clock->now - before, 1000);

    stop = true;
    std::vector<int> waits;
    for (int call = 0; call < 10 && givenUp == 0; ++call) {
      before = clock->now;
      request.WaitForResponse(1000);
      if (clock->now != before) waits.push_back(static_cast<int>(clock->now - before));
    }
    EXPECT_EQ(waits, c.waitsAfterStop);
    EXPECT_EQ(givenUp, 1);
    EXPECT_EQ(inner->waitCount, 1 + static_cast<int>(c.waitsAfterStop.size()));

    request.Abort();
    EXPECT_EQ(inner->abortCount, 1);
  }
}

}  // namespace
}  // namespace quorvane::test
