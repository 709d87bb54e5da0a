#include "download/recent_speed.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quorvane {
namespace {

// Ranges land in bursts; the speed shown is the average over the last few seconds.
TEST(RecentSpeed, AveragesOverTheLastFewSeconds) {
  RecentSpeed speed(1000);
  EXPECT_EQ(speed.PerSecond(0), 0);
  speed.Add(0, 0);
  EXPECT_EQ(speed.PerSecond(0), 0);
  // 20 KB in a burst of 1 ms, then nothing for 999 ms: 20 KB/s, not 20000 then 0.
  speed.Add(1, 20000);
  speed.Add(1000, 20000);
  EXPECT_EQ(speed.PerSecond(1000), 20);
  // Old samples leave the window: after a slow start, a fast link shows its own speed.
  for (std::int64_t ms = 1100; ms <= 10000; ms += 100) {
    speed.Add(ms, 20000 + (ms - 1000) * 1000);
  }
  EXPECT_EQ(speed.PerSecond(10000), 1000);
}

TEST(RecentSpeed, TellsItsUnitAndFallsWhileNothingComes) {
  struct Case {
    std::int64_t unitBytes;
    std::int64_t nowMs;
    std::int32_t expected;
  };
  // 3 072 000 bytes in the first two seconds, then nothing.
  for (const Case c : {Case{1000, 2000, 1536}, Case{1024, 2000, 1500},
                       // Measured to now from the latest sample a window old.
                       Case{1024, 4000, 500},
                       // Once the last bytes are a window old, nothing.
                       Case{1024, 5000, 0}}) {
    RecentSpeed speed(c.unitBytes);
    speed.Add(0, 0);
    speed.Add(1000, 1536000);
    speed.Add(2000, 3072000);
    EXPECT_EQ(speed.PerSecond(c.nowMs), c.expected) << c.unitBytes << " at " << c.nowMs;
  }
}

// Large ranges over several connections arrive further apart than the window: each burst is
// measured from the one before, not taken for a standstill.
TEST(RecentSpeed, MeasuresBurstsFurtherApartThanTheWindow) {
  RecentSpeed speed(1000);
  speed.Add(0, 0);
  speed.Add(4000, 400000);
  EXPECT_EQ(speed.PerSecond(4000), 100);
  speed.Add(8000, 1200000);
  EXPECT_EQ(speed.PerSecond(8000), 200);
}

}  // namespace
}  // namespace quorvane
