#include "download/rate_limit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "support/fake_clock.h"

namespace quorvane::test {
namespace {

TEST(RateLimit, PiecesAreATenthOfASecondWithinWhatALibraryReads) {
  struct Case {
    std::int64_t rate;
    std::int64_t piece;
  };
  for (const Case c : {Case{1024, 1024}, Case{20 * 1024, 2048}, Case{1 << 20, 104857},
                       Case{std::int64_t{1} << 30, 256 * 1024}}) {
    const RateLimit limit(c.rate, std::make_shared<FakeClock>());
    EXPECT_EQ(limit.PieceBytes(), c.piece) << c.rate;
  }
}

// Readers that take a piece whenever no pause is due, as the adapters do, receive the rate
// over a long run, however many share the limit and whatever size their reads come in.
TEST(RateLimit, ReadersSharingTheLimitReceiveTheRateInSmallSteps) {
  struct Case {
    std::int64_t rate;
    int readers;
    std::int64_t readBytes;  // what one read brings, the piece at most
  };
  for (const Case c : {Case{1 << 20, 1, 1 << 30}, Case{1 << 20, 8, 16 * 1024},
                       Case{1024, 3, 1 << 30}, Case{50 << 20, 16, 1 << 30}}) {
    SCOPED_TRACE(c.rate);
    const auto clock = std::make_shared<FakeClock>();
    RateLimit limit(c.rate, clock);
    const std::int64_t start = clock->now;
    constexpr std::int64_t kRunMs = 20'000;
    std::int64_t received = 0;
    std::int64_t largestStep = 0;
    while (clock->now - start < kRunMs) {
      for (int reader = 0; reader < c.readers; ++reader) {
        if (limit.PauseMs() > 0) continue;
        const std::int64_t bytes = std::min(c.readBytes, limit.PieceBytes());
        limit.Received(bytes);
        received += bytes;
        largestStep = std::max(largestStep, bytes);
      }
      clock->now += std::max<std::int64_t>(1, limit.PauseMs());
    }
    // One piece may come at the start, and one more be read ahead of the rate.
    const std::int64_t due = c.rate * (clock->now - start) / 1000;
    EXPECT_GE(received, due);
    EXPECT_LE(received, due + 2 * limit.PieceBytes());
    EXPECT_LE(largestStep, limit.PieceBytes());
  }
}

// Time in which nobody read is not saved up: after an idle minute one piece may come at once,
// then the rate holds again.
TEST(RateLimit, AnIdleSpellBuysOnePieceNotABurst) {
  const auto clock = std::make_shared<FakeClock>();
  RateLimit limit(100 * 1024, clock);
  limit.Received(limit.PieceBytes());
  EXPECT_EQ(limit.PauseMs(), 0);
  limit.Received(1);
  EXPECT_EQ(limit.PauseMs(), 1);

  clock->now += 60'000;
  EXPECT_EQ(limit.PauseMs(), 0);
  limit.Received(limit.PieceBytes());
  EXPECT_EQ(limit.PauseMs(), 0);
  limit.Received(limit.PieceBytes());
  EXPECT_EQ(limit.PauseMs(), 100);
}

}  // namespace
}  // namespace quorvane::test
