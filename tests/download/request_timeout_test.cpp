#include "download/request_timeout.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quorvane::test {
namespace {

TEST(RequestTimeoutTest, TenMillisecondsAByteOrTwiceTheShareOfTheRate) {
  const struct {
    std::int64_t bytes;
    std::int64_t rateLimit;
    int connections;
    std::int64_t ms;
  } cases[] = {
      {10240, 0, 1, 102400},                     // no limit
      {10240, -1, 8, 102400},                    // no limit either
      {std::int64_t{8} << 20, 0, 16, 83886080},  // no limit, whatever the connections
      {1000, 1'000'000, 1, 10000},               // the limit needs less than 10 ms a byte
      {1000, 200, 1, 10000},                     // exactly as long
      {1000, 150, 1, 13333},                     // the share's time, truncated
      {1000, 100, 4, 80000},                     // four connections share the rate
      {1000, 300, 3, 20000},                     // truncated once, after the share
      // 2000 × 2^40 × 16 still fits: no overflow with large ranges and many connections.
      {std::int64_t{1} << 40, 1000, 16, (std::int64_t{1} << 40) * 32},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RequestTimeoutMs(c.bytes, c.rateLimit, c.connections), c.ms)
        << c.bytes << " bytes, " << c.rateLimit << " B/s, " << c.connections << " connections";
  }
}

}  // namespace
}  // namespace quorvane::test
